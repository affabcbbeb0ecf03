#include "codec/RowSource.h"

namespace mosaro {

TRowSource::~TRowSource() = default;

} // namespace mosaro
