// Temporary empty handlers until browsing lands; this file is deleted then.
#include "app/form1.h"
void Form1::Option1_Click(int) {}
void Form1::Option3_Click(int) {}
void Form1::Combo1_Click(int) {}
void Form1::Text3_Change() {}
void Form1::Text3_GotFocus() {}
void Form1::Text3_LostFocus() {}
void Form1::RefreshRecordList() {}
void Form1::DBGrid1_ButtonClick(int) {}
void Form1::OpenBillingCreator() {}
void Form1::ShowBilling() {}
void Form1::DeleteStudent() {}
void Form1::DeleteBillingPeriod() {}
// An empty row, whose isEmpty() is true.
ListRow Form1::currentListRow() const { return {}; }
void Form1::selectView(int) {}
void Form1::selectGenderFilter(int) {}
// Both positioning calls return false, so no row is reported as found.
bool Form1::positionRecordList(const QString&) { return false; }
bool Form1::positionRecordList(const QString&, const QString&, const QString&, const QString&) { return false; }
void Form1::setListIndex(int, int) {}
