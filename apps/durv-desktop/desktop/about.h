// The text of Help > About: the program's version and the libraries it runs on.
#pragma once

#include <QString>

namespace durv::desktop {

QString aboutText();

}  // namespace durv::desktop
