#pragma once
// The bar-code component of the label wizard, which the Product Manager's bar-code check and the invoice and
// purchase order printouts use too. Each user sets its type and code before it draws; both stay as last set.

#include "platform/barcode/BarCode.h"

extern qvn::barcode::BarCode BarCode1;

// The type the company's bar-code setting chooses: "U" UPC-A, "E" EAN-13, anything else Code 39.
qvn::barcode::BarCodeType CompanyBarCodeType();
