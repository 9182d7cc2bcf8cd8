#pragma once

#include <QString>

// Every customer-facing text of the terminal, in one place.
namespace Texts {

// Start-up
extern const QString ConfigNotFound;

} // namespace Texts
