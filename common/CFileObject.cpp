// The one operation of the file interface that has a shared implementation.
#include "CFileObject.h"

bool CFileObject::PutChar(char c) {
  return Write(&c, 1, 1) == 1;
}
