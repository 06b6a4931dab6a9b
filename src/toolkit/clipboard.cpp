// The process's one in-process clipboard.
#include "toolkit/clipboard.h"

namespace durv::ui {

Clipboard& clipboard() {
    static Clipboard c;
    return c;
}

}  // namespace durv::ui
