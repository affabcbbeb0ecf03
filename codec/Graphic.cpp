#include "codec/Graphic.h"

namespace mosaro {

TGraphic::~TGraphic() = default;

} // namespace mosaro
