/*
 * Holds the caption shared by the input error and warning boxes.
 */
#include "run/RunHost.h"

#include "util/Encoding.h"

std::string InputErrorCaption() { return SjisLiteral("項目入力エラー"); }
