// Lets expat read documents declared in the Chinese national encodings (GB2312, GBK and the
// two-byte part of GB18030), which it does not know by itself.
#pragma once

#include <expat.h>

namespace vexa {

void enableChineseEncodings(XML_Parser parser);

}  // namespace vexa
