// The images of the retrieval windows.
#include "retrieval/retrieval_resources.h"

#include <QFile>

#include "retrieval/frmSplash.h"

namespace durv {

bool splashImageLinked() { return QFile::exists(QString::fromUtf8(kSplashImage)); }

}  // namespace durv
