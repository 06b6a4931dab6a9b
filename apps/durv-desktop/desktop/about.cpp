// Help > About.
#include "desktop/about.h"

#include <QCoreApplication>
#include <QObject>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "platform/sqlite/sqlite_db.h"

namespace durv::desktop {

// Builds the text from versions asked of the libraries at run time, so it names what is loaded
// rather than what the program was compiled against; an empty application version shows as a
// development build.
QString aboutText() {
    int major = 0, minor = 0, patch = 0;
    OSRGetPROJVersion(&major, &minor, &patch);
    const QString version = QCoreApplication::applicationVersion();
    // One arg call fills all five places at once, so a percent sign inside a version is not taken
    // for a place.
    return QObject::tr("DURV Desktop %1\n"
                       "The desktop map with the Get DURV Data command: the daily discharge of stream gages from a "
                       "web data service into time series tables of a personal geodatabase.\n\n"
                       "Qt %2, GDAL %3, PROJ %4, SQLite %5")
        .arg(version.isEmpty() ? QStringLiteral("(development build)") : version, QString::fromLatin1(qVersion()),
             QString::fromLatin1(GDALVersionInfo("RELEASE_NAME")), QString("%1.%2.%3").arg(major).arg(minor).arg(patch),
             QString::fromStdString(platform::sqlite::libraryVersion()));
}

}  // namespace durv::desktop
