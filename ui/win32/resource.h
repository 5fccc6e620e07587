// Resource identifiers for the resource compiler. They repeat ui/resource_ids.h, which the
// resource compiler cannot read; the resource test compares the compiled template with the
// dialog layout table, so the two cannot drift apart unnoticed.
#pragma once

#define IDD_MAIN 102
#define IDD_PROGRESS 103
#define IDI_MAIN 128
#define IDI_ADD 134
#define IDI_REMOVE 135

#define IDC_GAMELIST 1000
#define IDC_ADD 1002
#define IDC_SRAM 1007
#define IDC_MODE21 1008
#define IDC_PAL 1009
#define IDC_SCROLLADDR 1013
#define IDC_SCROLLADDR2 1014
#define IDC_SAVE 1020
#define IDC_TITLE 1023
#define IDC_REMOVE 1026
#define IDC_FILENAME 1029
#define IDC_16BIT 1031
#define IDC_EXTRA 1032
#define IDC_GAMESIZE 1035
#define IDC_TOTAL 1036
#define IDC_REMEMBER 1039
#define IDC_SORT 1040
#define IDC_QUICKBUILD 1043
#define IDC_MOVE 1047
#define IDC_SCALE 1049
#define IDC_OFFSET 1050
#define IDC_MORE 1051
#define IDC_DIFFERENCE 1053
#define IDC_EXTRALABEL 1054
#define IDC_TOTALLABEL 1055
#define IDC_CLEANTITLES 1056
#define IDC_PROGRESSTEXT 1060
#define IDC_PROGRESSBAR 1061
#define IDC_STATIC -1
