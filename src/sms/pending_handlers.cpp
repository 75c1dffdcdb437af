// Temporary empty handlers until the automatic sender lands; this file is deleted then.
#include "app/form1.h"
void Form1::OpenAutomaticSender() {}
QString Form1::SendSMSMessage(const QString&, const QString&, const QString&) { return {}; }
void Form1::Check1_Click() {}
void Form1::Timer1_Timer() {}
void Form1::SendReminderNow() {}
