#include "texts/Texts.h"

namespace Texts {

const QString ConfigNotFound = QStringLiteral("Konfiguračný súbor nebol nájdený.");

} // namespace Texts
