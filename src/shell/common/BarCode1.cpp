/*
 * Holds the shared bar-code component and maps the company's one-letter bar-code setting to a
 * type.
 */
#include "shell/common/BarCode1.h"

#include "shell/common/CompanyGlobals.h"

qvn::barcode::BarCode BarCode1;

qvn::barcode::BarCodeType CompanyBarCodeType()
{
    if (BarCodeType == QLatin1String("U"))
        return qvn::barcode::BarCodeType::UPC_A;
    if (BarCodeType == QLatin1String("E"))
        return qvn::barcode::BarCodeType::EAN_13;
    // Any other value, "C" included, gives Code 39.
    return qvn::barcode::BarCodeType::Code39;
}
