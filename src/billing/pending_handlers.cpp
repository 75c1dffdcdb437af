// Temporary empty handlers until the billing creator and grid land; this file is deleted then.
#include "app/form1.h"
void Form1::Command3_Click(int) {}
void Form1::Text2_GotFocus(int) {}
void Form1::Text2_LostFocus(int) {}
bool Form1::Text2_KeyDown(int, int) { return false; }
bool Form1::Text2_KeyPress(int, QChar) { return false; }
void Form1::CreateBilling() {}
void Form1::CancelBillingCreator() {}
void Form1::AddNewDueDate() {}
void Form1::HideBilling() {}
void Form1::DBGrid2_ButtonClick(int) {}
void Form1::RecomputeBalances(const QDate&) {}
