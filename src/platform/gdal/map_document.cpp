// Reading and writing map documents with QtCore's JSON classes; maps from vector sources.
#include "platform/gdal/map_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

#include "platform/files/local_file_system.h"
#include "platform/gdal/ogr_handles.h"

namespace durv::platform::gdal {

namespace {

// Turns JSON map documents into the in-memory map model and back, and builds maps straight from
// vector sources. openMap looks at the content to choose between loadMapDocument and
// mapFromVectorSource. Loading parses the whole text, then Reader walks the JSON objects,
// descending into groups; saving lets Writer walk the model the same way and writes the file last.
// Reader makes sources absolute against the document's folder and Writer makes them relative to
// it, so the two must agree on which sources stay untouched.
constexpr const char* kFormatKey = "durvMap";
// loadMapDocument accepts this number alone, so raising it turns away documents already saved
// unless the loader also takes the old one.
constexpr int kFormatVersion = 1;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QJsonValue& v) { return v.toString().toStdString(); }

// A data source named by a connection string ("PG:dbname=...", "postgresql://...") rather than
// a path: a driver or scheme prefix of two or more letters before a colon (a drive letter is one).
bool isConnectionSource(const QString& source) {
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    // Covers both no colon at all (-1) and a drive letter: "C:/data" has its colon at 1 and is a
    // path, "PG:dbname=x" has it at 2 and goes on.
    if (colon < 2) return false;
    // A slash, space or underscore before the colon means a path, so "data/a:b.gpkg" is still
    // resolved against the folder.
    for (qsizetype i = 0; i < colon; ++i)
        if (!source[i].isLetterOrNumber() && source[i] != '+' && source[i] != '.' && source[i] != '-') return false;
    // Digits pass the loop above, but a prefix cannot begin with one: "12:30.gpkg" counts as a
    // path.
    return source[0].isLetter();
}

// The reason is set into the middle of a sentence, so callers pass it without a capital or full
// stop. Being noreturn, it lets them go on as if the check had passed.
[[noreturn]] void badDocument(const std::string& path, const std::string& why) {
    throw HostError(err::InvalidArgument, "The map document " + path + " cannot be read: " + why + ".");
}

// A symbol's colour as documents keep it: "#rrggbb".
bool isSymbolColor(const QJsonValue& value) {
    static const QRegularExpression pattern("^#[0-9A-Fa-f]{6}$");
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

// Builds model objects from the JSON of one document. The path serves the error messages and the
// folder resolves relative sources.
struct Reader {
    std::string path;
    QDir folder;

    // With the folder /maps, "../data/roads.gpkg" becomes /data/roads.gpkg, while an absolute path
    // keeps its place. A missing source, or one that is not a string, reads as empty text and
    // gives an empty path instead of the folder itself.
    std::string resolve(const QJsonValue& source) const {
        const QString text = source.toString();
        if (text.isEmpty()) return {};
        if (text.startsWith("/vsi")) return text.toStdString();  // GDAL's virtual paths stay as written
        if (isConnectionSource(text)) return text.toStdString();
        return QDir::cleanPath(folder.absoluteFilePath(text)).toStdString();
    }

    std::vector<std::int64_t> ids(const QJsonObject& o) const {
        std::vector<std::int64_t> result;
        // A missing selection reads as an empty array, hence as nothing selected.
        for (const QJsonValue& v : o.value("selection").toArray()) {
            // A whole number that a 64-bit object identifier holds (JSON numbers are doubles).
            const double id = v.toDouble();
            if (!v.isDouble() || id != std::trunc(id) || id < -0x1p63 || id >= 0x1p63)
                badDocument(path, "a selection holds something that is not an object identifier");
            result.push_back(static_cast<std::int64_t>(id));
        }
        return result;
    }

    // Shown unless the document says otherwise (documents saved before kept no visibility).
    void display(const QJsonObject& o, const std::string& name, LayerDisplay& display) const {
        // Each setting is tested for presence first, so that an absent one keeps the default of
        // LayerDisplay and one of the wrong type is refused.
        if (o.contains("visible")) {
            if (!o.value("visible").isBool()) badDocument(path, "the layer " + name + " is neither visible nor hidden");
            display.setVisible(o.value("visible").toBool());
        }
        if (o.contains("labelField")) {
            if (!o.value("labelField").isString())
                badDocument(path, "the label field of the layer " + name + " is not a field name");
            display.setLabelField(s(o.value("labelField")));
        }
        if (o.contains("style")) {
            // A style that is not an object yields an undefined colour here, so reading it before
            // the check below does no harm.
            const QJsonValue color = o.value("style").toObject().value("color");
            if (!o.value("style").isObject() || !isSymbolColor(color))
                badDocument(path, "the style of the layer " + name + " is not a colour such as {\"color\": \"#d62728\"}");
            display.setSymbolColor(s(color));
        }
    }

    // Makes the layer and, for a group, its sublayers by calling itself. An entry that is no
    // object arrives as an empty one, has the kind "" and ends the load as an unknown kind.
    std::shared_ptr<ILayer> layer(const QJsonObject& o) const {
        const std::string kind = s(o.value("kind"));
        const std::string name = s(o.value("name"));
        if (kind == "group") {
            auto group = std::make_shared<GroupLayer>(name);
            for (const QJsonValue& sub : o.value("layers").toArray()) group->addLayer(layer(sub.toObject()));
            display(o, name, *group);
            return group;
        }
        if (kind == "other") {
            auto other = std::make_shared<OtherLayer>(name, resolve(o.value("source")));
            display(o, name, *other);
            return other;
        }
        if (kind != "feature") badDocument(path, "the layer " + name + " has the unknown kind \"" + kind + "\"");
        const std::string dataset = o.contains("dataset") ? s(o.value("dataset")) : name;
        // The fallback type matches Writer::layer, which leaves featureType out for simple
        // features. Building the layer does not open its source, so a document whose data has
        // moved still loads with its stored selection.
        auto feature = std::make_shared<FeatureLayer>(name, resolve(o.value("source")), dataset,
                                                      o.value("featureType").toInt(esriFTSimple));
        feature->selectionSet().select(ids(o));
        // The filter opens the source at once, and its result replaces the identifiers selected
        // above. Writer stores no filter, only the identifiers it found.
        if (o.contains("where")) feature->selectWhere(s(o.value("where")));
        display(o, name, *feature);
        return feature;
    }

    // The extent the view showed: west, south, east and north in the map's system, a
    // rectangle of some size.
    std::optional<MapExtent> extent(const QJsonObject& root) const {
        if (!root.contains("extent")) return std::nullopt;
        const QJsonObject o = root.value("extent").toObject();
        bool numbers = root.value("extent").isObject();
        auto number = [&](const char* key) {
            const QJsonValue v = o.value(key);
            numbers = numbers && v.isDouble() && std::isfinite(v.toDouble());
            return v.toDouble();
        };
        const MapExtent e{number("xmin"), number("ymin"), number("xmax"), number("ymax")};
        // Written as "not less than" so that equal bounds fail as well: xmin 10 with xmax 10 has
        // no width.
        if (!numbers || !(e.xMin < e.xMax) || !(e.yMin < e.yMax))
            badDocument(path, "the map's extent is not four numbers xmin, ymin, xmax, ymax with each minimum below its "
                              "maximum");
        return e;
    }

    // Follows the feature layer's rules for dataset, selection and filter; tables have no display
    // settings to read.
    std::shared_ptr<StandaloneTable> table(const QJsonObject& o) const {
        const std::string name = s(o.value("name"));
        const std::string dataset = o.contains("dataset") ? s(o.value("dataset")) : name;
        auto table = std::make_shared<StandaloneTable>(name, resolve(o.value("source")), dataset);
        table->selectionSet().select(ids(o));
        if (o.contains("where")) table->selectWhere(s(o.value("where")));
        return table;
    }
};

// The counterpart of Reader: what it leaves out must be what Reader assumes when the key is
// absent.
struct Writer {
    QDir folder;

    // With the folder /maps, /data/roads.gpkg is stored as "../data/roads.gpkg", so the document
    // and its data can move together. The exceptions mirror those of Reader::resolve; a source
    // treated differently there would not come back as it was.
    QString relative(const std::string& path) const {
        if (path.empty()) return {};
        if (path.rfind("/vsi", 0) == 0) return q(path);
        if (isConnectionSource(q(path))) return q(path);
        return folder.relativeFilePath(q(path));
    }

    static QJsonArray ids(const ISelectionSet& selection) {
        QJsonArray result;
        for (std::int64_t id : selection.ids()) result.append(static_cast<double>(id));
        return result;
    }

    QJsonObject layer(ILayer& l) const {
        QJsonObject o;
        o["name"] = q(l.name());
        // Layers made elsewhere have no display, so no visibility is written and they load as
        // shown.
        if (const auto* display = layerDisplay(l)) {
            o["visible"] = display->visible();
            if (!display->labelField().empty()) o["labelField"] = q(display->labelField());
            if (!display->symbolColor().empty()) o["style"] = QJsonObject{{"color", q(display->symbolColor())}};
        }
        // Asks for the concrete class because source path, dataset name and type code are not
        // reached through ILayer. A feature layer of another class is saved as "other".
        if (auto* feature = dynamic_cast<FeatureLayer*>(&l)) {
            o["kind"] = "feature";
            o["source"] = relative(feature->sourcePath());
            o["dataset"] = q(feature->datasetName());
            if (feature->featureTypeCode() != esriFTSimple) o["featureType"] = feature->featureTypeCode();
            if (feature->selectionSet().count() > 0) o["selection"] = ids(feature->selectionSet());
        } else if (auto* group = dynamic_cast<IGroupLayer*>(&l)) {
            o["kind"] = "group";
            QJsonArray sub;
            // Sublayers go out from index 0 upwards, the order in which Reader adds them again.
            for (int i = 0; i < group->layerCount(); ++i) sub.append(layer(*group->layer(i)));
            o["layers"] = sub;
        } else {
            // A layer that is no OtherLayer either keeps just its name here and loads as an
            // OtherLayer without a source.
            o["kind"] = "other";
            if (auto* other = dynamic_cast<OtherLayer*>(&l); other && !other->sourcePath().empty())
                o["source"] = relative(other->sourcePath());
        }
        return o;
    }

    QJsonObject table(IStandaloneTable& t) const {
        QJsonObject o;
        o["name"] = q(t.name());
        // This class remembers its source as text, so the entry can be written even when the table
        // cannot be opened; other classes must hand over the table itself.
        if (auto* standalone = dynamic_cast<StandaloneTable*>(&t)) {
            o["source"] = relative(standalone->sourcePath());
            o["dataset"] = q(standalone->datasetName());
        } else {
            auto table = t.table();
            o["source"] = relative(table->workspacePathName());
            o["dataset"] = q(table->name());
        }
        if (t.selectionSet().count() > 0) o["selection"] = ids(t.selectionSet());
        return o;
    }
};

// Existence is tested apart from opening so that a missing file and an unreadable one, a folder
// for instance, give different error codes.
QByteArray readAll(const std::string& path) {
    QFile file(q(path));
    if (!file.exists()) throw HostError(err::FileNotFound, "The map " + path + " does not exist.");
    if (!file.open(QIODevice::ReadOnly))
        throw HostError(err::PermissionDenied, "The map " + path + " cannot be read: " + file.errorString().toStdString());
    return file.readAll();
}

}  // namespace

bool isMapDocument(const std::string& path) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // GeoJSON also begins with a brace, hence the search for the key. It must lie in the first
    // 4096 bytes; QJsonObject writes its keys sorted, which puts it right after contentsView in
    // saved documents.
    const QByteArray head = file.read(4096).trimmed();
    return head.startsWith('{') && head.contains(kFormatKey);
}

std::shared_ptr<Document> loadMapDocument(const std::string& path) {
    const QByteArray bytes = readAll(path);
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (json.isNull())
        badDocument(path, error.errorString().toStdString() + " at character " + std::to_string(error.offset));
    const QJsonObject root = json.object();
    // A missing key reads as 0, and a document whose top level is an array gives an empty object,
    // so both are refused here.
    if (root.value(kFormatKey).toInt() != kFormatVersion) badDocument(path, "it is not a map document of version 1");

    // Taken from the absolute path, so relative sources do not depend on the working directory.
    const Reader reader{path, QFileInfo(q(path)).absoluteDir()};
    auto map = std::make_shared<Map>(root.contains("name") ? s(root.value("name")) : "Layers");
    for (const QJsonValue& l : root.value("layers").toArray()) map->addLayer(reader.layer(l.toObject()));
    for (const QJsonValue& t : root.value("tables").toArray()) map->addStandaloneTable(reader.table(t.toObject()));
    map->setExtent(reader.extent(root));

    auto document = std::make_shared<Document>(map);
    const int view = root.value("contentsView").toInt(0);
    // Checked here although setCurrentContentsView checks too, so that the message names the
    // document.
    if (view < 0 || view >= document->contentsViewCount()) badDocument(path, "the contents view is not 0 or 1");
    document->setCurrentContentsView(view);
    document->setPath(QFileInfo(q(path)).absoluteFilePath().toStdString());
    return document;
}

std::shared_ptr<Document> mapFromVectorSource(const std::string& path) {
    // Tested before opening, so that a missing source is told apart from one GDAL cannot read.
    if (!gdal::sourceExists(path)) throw HostError(err::FileNotFound, "The map " + path + " does not exist.");
    auto dataset = gdal::openVector(path);
    if (!dataset)
        throw HostError(err::InvalidArgument,
                        "The file " + path + " is neither a map document nor a vector data source that GDAL reads.");
    const std::string absolute =
        path.rfind("/vsi", 0) == 0 ? path : QFileInfo(q(path)).absoluteFilePath().toStdString();
    auto map = std::make_shared<Map>(QFileInfo(q(path)).completeBaseName().toStdString());
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset.get()); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset.get(), i);
        // The layer handle belongs to the dataset, so the map keeps copies of the names and each
        // layer opens the source again when needed.
        const std::string name = OGR_L_GetName(layer);
        // wkbNone means no geometry column; a layer of unknown or mixed geometry has another code
        // and becomes a feature layer.
        if (OGR_L_GetGeomType(layer) == wkbNone)
            map->addStandaloneTable(std::make_shared<StandaloneTable>(name, absolute, name));
        else
            map->addLayer(std::make_shared<FeatureLayer>(name, absolute, name));
    }
    return std::make_shared<Document>(map);
}

// A file that cannot be opened is not a map document, so it falls to mapFromVectorSource, which
// reports it. A damaged file that still shows the key gets the loader's error instead of a try
// through GDAL.
std::shared_ptr<Document> openMap(const std::string& path) {
    return isMapDocument(path) ? loadMapDocument(path) : mapFromVectorSource(path);
}

void saveMapDocument(Document& document, const std::string& path) {
    const QString absolute = QFileInfo(q(path)).absoluteFilePath();
    const Writer writer{QFileInfo(absolute).absoluteDir()};
    const Map& map = *document.map();
    // The whole tree is built in memory first, so an exception from a layer or table leaves the
    // existing file untouched.
    QJsonObject root;
    root[kFormatKey] = kFormatVersion;
    root["name"] = q(map.name());
    root["contentsView"] = document.currentContentsView();
    if (const auto& e = map.extent())
        root["extent"] = QJsonObject{{"xmin", e->xMin}, {"ymin", e->yMin}, {"xmax", e->xMax}, {"ymax", e->yMax}};
    QJsonArray layers;
    for (int i = 0; i < map.layerCount(); ++i) layers.append(writer.layer(*map.layer(i)));
    root["layers"] = layers;
    QJsonArray tables;
    for (int i = 0; i < map.standaloneTableCount(); ++i) tables.append(writer.table(*map.standaloneTable(i)));
    root["tables"] = tables;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    files::localFileSystem().writeTextFile(absolute.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Set after the write, so a write that throws leaves the document with its former path.
    document.setPath(absolute.toStdString());
}

}  // namespace durv::platform::gdal
