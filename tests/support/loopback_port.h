// Loopback ports for tests that start servers taking their port on the command line
// (qgis_mapserver, tinyproxy) or need an address nothing answers at.
#pragma once

namespace durv::test {

// A port nobody listens on now (the kernel's choice: bound, then let go); 0 when none is had.
int freeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port.
bool acceptsOnLoopback(int port);

}  // namespace durv::test
