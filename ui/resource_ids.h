// The identifiers of the windows, their controls and the icons, for every backend. The icons'
// are macros, so that the resource compiler reads them from here too (ui/win32/faldrane.rc);
// the main icon has the lowest, which makes it the program's icon in Explorer.
#pragma once

#define IDI_MAIN 128
#define IDI_ADD 134
#define IDI_REMOVE 135

#ifndef RC_INVOKED
namespace faldrane::ui {

constexpr int IDD_MAIN = 102;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

constexpr int IDC_GAMELIST = 1000;
constexpr int IDC_ADD = 1002;
constexpr int IDC_SRAM = 1007;
constexpr int IDC_MODE21 = 1008;
constexpr int IDC_PAL = 1009;
constexpr int IDC_SCROLLADDR = 1013;
constexpr int IDC_SCROLLADDR2 = 1014;
constexpr int IDC_SAVE = 1020;
constexpr int IDC_TITLE = 1023;
constexpr int IDC_REMOVE = 1026;
constexpr int IDC_FILENAME = 1029;
constexpr int IDC_16BIT = 1031;
constexpr int IDC_EXTRA = 1032;
constexpr int IDC_GAMESIZE = 1035;
constexpr int IDC_TOTAL = 1036;
constexpr int IDC_REMEMBER = 1039;
constexpr int IDC_SORT = 1040;
constexpr int IDC_QUICKBUILD = 1043;
constexpr int IDC_MOVE = 1047;
constexpr int IDC_SCALE = 1049;
constexpr int IDC_OFFSET = 1050;
constexpr int IDC_MORE = 1051;
constexpr int IDC_DIFFERENCE = 1053;
constexpr int IDC_EXTRALABEL = 1054;
// The "Total" label, named so that it can show the number of games beside its text.
constexpr int IDC_TOTALLABEL = 1055;
// "Clean titles": how new games are titled ("cleantitles").
constexpr int IDC_CLEANTITLES = 1056;

// The progress window of a long add, on Win32: the file being read and how far the add is.
constexpr int IDC_PROGRESSTEXT = 1060;
constexpr int IDC_PROGRESSBAR = 1061;

} // namespace faldrane::ui
#endif
