// Custom threshold matrices of "CustomDriverDither": height, width, then width x height
// values, decimal or "0x" hexadecimal, running over as many lines as they need.
#include <settings/pdd_keywords.h>

#include <cstring>

namespace {

const char kModule[] = "pdd_ht";

int Fail(PddData* pdd, int code, int position) { return PDD_HandleError(pdd, code, kModule, position); }

// The next number piece of the matrix, reading further lines of the file as needed.
// Null at the end of the file or at a keyword line, which goes back to the reader so
// that the main loop reads it as the line it is.
char* NextPiece(PddData* pdd) {
  if (char* t = pdd->tok->token(nullptr, PDD_DELIM_WORD)) return t;
  for (;;) {
    int n = pdd->reader->lgets(pdd->lineBuffer, PDD_LINE_SIZE);
    if (n <= 0) return nullptr;
    if (pdd->lineBuffer[0] == '*') {
      pdd->reader->unget(pdd->lineBuffer, n);
      return nullptr;
    }
    pdd->line++;
    if (char* t = pdd->tok->token(pdd->lineBuffer, PDD_DELIM_WORD)) return t;
  }
}

// A matrix that ends before it is complete is the fault of the line that began it.
int CutShort(PddData* pdd, DWORD ownLine, int position) {
  const DWORD read = pdd->line;
  pdd->line = ownLine;
  Fail(pdd, PDD_ERR_MATRIX, position);
  pdd->line = read;
  return PDD_ERR_MATRIX;
}

// A decimal or hexadecimal number; FALSE for a bad hexadecimal one.
bool Number(const char* s, long long* v) {
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    DWORD h;
    if (!hextoi(s + 2, &h)) return false;
    *v = h;
    return true;
  }
  *v = PddAtoi(s);
  return true;
}

}  // namespace

int xlatehex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

BOOL hextoi(const char* digits, DWORD* value) {
  size_t n = strlen(digits);
  if (n < 1 || n > 8) return FALSE;
  DWORD v = 0;
  for (size_t i = 0; i < n; i++) {
    int d = xlatehex(digits[i]);
    if (d < 0) return FALSE;
    v = v << 4 | static_cast<DWORD>(d);
  }
  *value = v;
  return TRUE;
}

int ParseCustomDither(PddData* pdd, PddListEntry* dither) {
  const DWORD ownLine = pdd->line;
  long long dims[2];
  for (long long& d : dims) {
    char* piece = NextPiece(pdd);
    if (!piece) return CutShort(pdd, ownLine, __LINE__);
    if (!Number(piece, &d)) return Fail(pdd, PDD_ERR_MATRIX, __LINE__);
  }
  const long long height = dims[0], width = dims[1];
  // Sizes are checked before anything is allocated: no zero, negative or huge matrix,
  // and no product that could wrap.
  if (height < 1 || width < 1 || height > PDD_MAX_MATRIX_SIDE || width > PDD_MAX_MATRIX_SIDE ||
      width * height > PDD_MAX_MATRIX_BYTES)
    return Fail(pdd, PDD_ERR_MATRIX, __LINE__);
  const DWORD size = static_cast<DWORD>(width * height);
  auto* m = static_cast<PddDitherMatrix*>(PddAlloc(sizeof(PddDitherMatrix)));
  BYTE* data = static_cast<BYTE*>(PddAlloc(size));
  if (!m || !data) {
    PddFree(m);
    PddFree(data);
    return Fail(pdd, PDD_ERR_MEMORY, __LINE__);
  }
  m->width = static_cast<DWORD>(width);
  m->height = static_cast<DWORD>(height);
  m->data = data;
  // The matrix belongs to the dither from here on, replacing an earlier definition of the
  // same dither; thresholds the file does not supply stay 0.
  if (dither->extraKind == PDD_EXTRA_MATRIX && dither->extra) {
    auto* old = static_cast<PddDitherMatrix*>(dither->extra);
    PddFree(old->data);
    PddFree(old);
    dither->extra = nullptr;
  }
  if (dither->extra) {
    PddFree(data);
    PddFree(m);
    return Fail(pdd, PDD_ERR_MATRIX, __LINE__);
  }
  dither->extra = m;
  dither->extraKind = PDD_EXTRA_MATRIX;
  for (DWORD i = 0; i < size; i++) {
    long long v;
    char* piece = NextPiece(pdd);
    if (!piece) return CutShort(pdd, ownLine, __LINE__);
    if (!Number(piece, &v)) return Fail(pdd, PDD_ERR_MATRIX, __LINE__);
    data[i] = static_cast<BYTE>(v & 0xFF);
  }
  // Numbers after the last value of the matrix are ignored.
  return 0;
}
