// Resource and control ids of the fax plug-in's dialogs and menu. A host that works the
// dialogs (as a user would) finds their controls by these ids; nothing here needs code.
#pragma once

namespace fax {

// Dialog templates and the context menu.
constexpr int IDD_COVERSHEET = 101;
constexpr int IDD_FAXSETUP = 102;
constexpr int IDD_EDITBOOK = 104;
constexpr int IDD_EDITPERSON = 105;
constexpr int IDD_EDITFAXNUMBER = 106;
constexpr int IDD_EDITGROUP = 107;
constexpr int IDM_BOOKMENU = 118;
constexpr int IDM_ADDTORECIPIENTS = 2001;
constexpr int IDM_EDIT = 2005;
constexpr int IDM_DELETE = 2006;

// Icons of the "OXNCON" windows.
constexpr int IDI_SENDER = 111;
constexpr int IDI_COMMENTS = 112;
constexpr int IDI_DATETIME = 113;
constexpr int IDI_GROUP = 114;
constexpr int IDI_PERSON = 115;
constexpr int IDI_RECIPIENT = 116;

// Fax Setup (102).
constexpr int IDC_VIEWBOX = 1018;
constexpr int IDC_SHOWPEOPLE = 1019;
constexpr int IDC_SHOWGROUPS = 1020;
constexpr int IDC_COVERSHEET = 1021;
constexpr int IDC_COVERSETUP = 1022;
constexpr int IDC_BOOKLABEL = 1023;
constexpr int IDC_RECIPLABEL = 1024;
constexpr int IDC_BOOKLIST = 1028;  // also in 104 and 107
constexpr int IDC_ADD = 1029;       // also 105 ("Add. . .") and 107
constexpr int IDC_REMOVE = 1030;    // also 107
constexpr int IDC_RECIPIENTS = 1031;
constexpr int IDC_EDITBOOK = 1032;
constexpr int IDC_ENTERBOX = 1033;
constexpr int IDC_TYPEDNAME = 1035;
constexpr int IDC_TYPEDNUMBER = 1037;
constexpr int IDC_TYPEDADD = 1038;
constexpr int IDC_RECALL = 1039;
constexpr int IDC_PEOPLELABEL = 1069;
constexpr int IDC_GROUPSLABEL = 1070;
constexpr int IDC_FAX = 1072;
constexpr int IDC_PRINT = 1073;
constexpr int IDC_PERSONICON = 1067;  // also 101 (comments icon) and 105
constexpr int IDC_GROUPICON = 1059;   // also 107
constexpr int IDC_BOOKHEADER = 5555;  // also 104 and 107
constexpr int IDC_RECIPHEADER = 5556;
constexpr int IDC_MEMBERHEADER = 5557;
constexpr int IDC_NUMBERHEADER = 5558;

// Cover sheet (101).
constexpr int IDC_RECIPBOX = 1000;
constexpr int IDC_COMMENTSLABEL = 1001;
constexpr int IDC_COMMENTS = 1002;
constexpr int IDC_CHECKRECIPNAME = 1003;
constexpr int IDC_CHECKRECIPFAX = 1004;
constexpr int IDC_CHECKRECIPCOMPANY = 1005;
constexpr int IDC_CHECKRECIPDEPT = 1006;
constexpr int IDC_SENDERBOX = 1007;
constexpr int IDC_CHECKSENDERNAME = 1008;
constexpr int IDC_CHECKSENDERFAX = 1009;
constexpr int IDC_CHECKSENDERBUS = 1010;
constexpr int IDC_CHECKSENDERHOME = 1011;
constexpr int IDC_PREVIEW = 1012;
constexpr int IDC_SENDERNAME = 1013;
constexpr int IDC_SENDERFAX = 1014;
constexpr int IDC_SENDERBUS = 1015;
constexpr int IDC_SENDERHOME = 1016;
constexpr int IDC_CHECKDATETIME = 1017;
constexpr int IDC_RECIPICON = 1063;
constexpr int IDC_SENDERICON = 1064;
constexpr int IDC_DATEICON = 1065;
constexpr int IDC_DATELABEL = 1066;

// Edit Address Book (104).
constexpr int IDC_NEWGROUP = 1044;
constexpr int IDC_NEWPERSON = 1045;
constexpr int IDC_EDITENTRY = 1046;  // also 105
constexpr int IDC_DELETEENTRY = 1047;  // also 105

// Edit Person (105).
constexpr int IDC_FIRSTNAME = 1048;
constexpr int IDC_LASTNAME = 1049;
constexpr int IDC_COMPANY = 1051;
constexpr int IDC_DEPARTMENT = 1052;
constexpr int IDC_NUMBERLIST = 1053;
constexpr int IDC_PERSONCOMMENTSLABEL = 1056;
constexpr int IDC_PERSONCOMMENTS = 1057;
constexpr int IDC_FIRSTNAMELABEL = 1090;
constexpr int IDC_LASTNAMELABEL = 1091;
constexpr int IDC_COMPANYLABEL = 1092;
constexpr int IDC_DEPARTMENTLABEL = 1093;

// Edit Fax Number (106).
constexpr int IDC_NUMBER = 1058;
constexpr int IDC_NOTE = 1003;

// Edit Group (107).
constexpr int IDC_MEMBERS = 1061;
constexpr int IDC_GROUPNAME = 1062;
constexpr int IDC_GROUPNAMELABEL = 1094;
constexpr int IDC_GROUPBOOKLABEL = 1095;
constexpr int IDC_MEMBERSLABEL = 1096;

// Dialog results of the Fax Setup dialog beside IDOK and IDCANCEL.
constexpr int kEndFax = IDC_FAX;
constexpr int kEndPrint = IDC_PRINT;

}  // namespace fax
