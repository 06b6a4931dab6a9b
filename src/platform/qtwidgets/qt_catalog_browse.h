// The catalog browse dialog on Qt Widgets, in save mode: the user goes to a folder, opens
// one of our personal geodatabases (or names a new one), sees the tables it holds and types
// a table name. A file with the geodatabase extension that is not one of ours is listed as
// such and never opened. Cancelling gives the empty name.
#pragma once

#include <memory>
#include <string>

#include "gis/host.h"

namespace durv::platform::qtwidgets {

// True when the file starts like one of our personal geodatabases: an SQLite database
// stamped with the GeoPackage application id. Reads only the header.
bool looksLikePersonalGeodatabase(const std::string& path);

// A catalog browse dialog drawn with Qt Widgets. The owner handle passed to doModalSave is
// the QWidget* of the owner window, or nullptr for none. The first dialog opens in the
// current folder; later ones in the folder the previous one ended in.
std::unique_ptr<ICatalogBrowseDialog> newQtCatalogBrowseDialog();

// Makes the Qt dialog the host's catalog browse dialog (hostServices()).
void installQtCatalogBrowse();

}  // namespace durv::platform::qtwidgets
