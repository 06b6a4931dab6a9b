// The toolkit's timer on Qt's event loop (Qt Core only).
#pragma once

namespace durv::platform::network {

// Installs QTimer as the toolkit's timer factory. Needs a QCoreApplication when a timer runs.
void installQtTimer();

}  // namespace durv::platform::network
