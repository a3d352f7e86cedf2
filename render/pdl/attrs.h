// The HP-GL/2 attribute cache: commands are written only when the printer's state is not
// known to hold the wanted value already.
#pragma once
#include "pdl/context.h"

BOOL SetOutputMode(PDLCONTEXT* c, BYTE mode);
// Switches to HP-GL/2 when the stored mode is not HP-GL/2 (and to PCL likewise).
void EnterHPGL(PDLCONTEXT* c);
void EnterPCL(PDLCONTEXT* c);
void EndPolyLineMode(PDLCONTEXT* c);
void SetHPGLPen(PDLCONTEXT* c, SHORT pen);
void SetHPGLPenColor(PDLCONTEXT* c, LONG pen, LONG color, LONG flag);
void SetHPGLPenWidth(PDLCONTEXT* c, LONG width);
void SetHPGLPenStyle(PDLCONTEXT* c, LONG style);
void SetHPGLFillType(PDLCONTEXT* c, LONG type, LONG parameter);
void SetLogicalOperator(PDLCONTEXT* c, BYTE mode, LONG operation, BOOL isRop2);
void SetPDLForeColor(PDLCONTEXT* c, LONG color);
void ClearHPGLClipping(PDLCONTEXT* c);
void WriteComment(PDLCONTEXT* c, const char* name);
extern const BYTE Rop2ToLogicalOp[17];
