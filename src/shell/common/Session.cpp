/*
 * The session values start empty or false until the login fills them.
 */
#include "shell/common/Session.h"

QString LoginID;
QString SecurityLevel;
QString UserID;
QString NoPasswordFlag;
bool LabelQueueChanged = false;
bool WebPageConfirmed = false;
QString InvTodayDate;
QString POTodayDate;
