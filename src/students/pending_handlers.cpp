// Temporary empty handlers until the student entry panel lands; this file is deleted then.
#include "app/form1.h"
void Form1::Command2_Click(int) {}
void Form1::Text1_GotFocus(int) {}
void Form1::Text1_LostFocus(int) {}
bool Form1::Text1_KeyDown(int, int) { return false; }
bool Form1::Text1_KeyPress(int, QChar) { return false; }
void Form1::OpenStudentPanel(bool) {}
void Form1::CancelStudentPanel() {}
void Form1::SaveStudentRecord(bool) {}
