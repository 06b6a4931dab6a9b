// The series a run asks for, made from the lists of known parameters and statistics.
#include "retrieval/series_choice.h"

namespace durv {

namespace {

// Each word's first letter in lower case, unless the word has capitals after it ("pH", "FNU").
std::string inSentence(std::string name) {
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find(' ', start);
        if (end == std::string::npos) end = name.size();
        bool restLower = true;
        // Looks only past the first letter: "Water" becomes "water", while the H in "pH" and the
        // NU in "FNU" leave those words as they are.
        for (std::size_t i = start + 1; i < end; ++i)
            if (name[i] >= 'A' && name[i] <= 'Z') restLower = false;
        if (restLower && name[start] >= 'A' && name[start] <= 'Z') name[start] = static_cast<char>(name[start] - 'A' + 'a');
        start = end + 1;
    }
    return name;
}

// Compares the text exactly, case included, and returns the first match or null. The pointer leads
// into the list itself, not into the span, so it stays valid after the call because the lists are
// static arrays.
template <typename Known>
const Known* findIn(std::span<const Known> list, std::string_view codeOrAlias) {
    for (const Known& k : list)
        if (codeOrAlias == k.code || codeOrAlias == k.alias) return &k;
    return nullptr;
}

}  // namespace

const KnownParameter* findParameter(std::string_view codeOrAlias) { return findIn(knownParameters(), codeOrAlias); }
const KnownStatistic* findStatistic(std::string_view codeOrAlias) { return findIn(knownStatistics(), codeOrAlias); }

// Named by code, not by place, so that the lists' order is free.
SeriesChoice::SeriesChoice() : SeriesChoice(*findParameter("00060"), *findStatistic("00003")) {}

SeriesChoice::SeriesChoice(const KnownParameter& parameter, const KnownStatistic& statistic)
    : parameterCode(parameter.code),
      statisticCode(statistic.code),
      parameterName(parameter.name),
      statisticName(statistic.name),
      serviceUnit(parameter.serviceUnit),
      unitWords(parameter.unitWords),
      units(parameter.units),
      dataType(statistic.dataType) {
    variable = "Daily ";
    // The mean's variableWord is empty but not null, so its first character is the terminator and
    // no word or extra blank is added: "Daily Streamflow" against "Daily Maximum Streamflow".
    if (*statistic.variableWord) variable += std::string(statistic.variableWord) + " ";
    variable += parameter.variableName;
}

// Made from the stored text at each call, so a continuous series reads "instantaneous gage height"
// without a case of its own.
std::string SeriesChoice::words() const { return inSentence(variable); }
std::string SeriesChoice::parameterWords() const { return inSentence(parameterName); }
std::string SeriesChoice::statisticWords() const { return inSentence(statisticName); }

// Code and alias may be mixed: "00065" with "maximum" gives "Daily Maximum Gage Height" with data
// type 5.
std::optional<SeriesChoice> seriesFor(std::string_view parameter, std::string_view statistic) {
    const KnownParameter* p = findParameter(parameter);
    const KnownStatistic* s = findStatistic(statistic);
    if (!p || !s) return std::nullopt;
    return SeriesChoice(*p, *s);
}

SeriesChoice continuousSeries(const KnownParameter& parameter) {
    // The mean only serves to fill the parameter's fields through the constructor, and it must be
    // in the list, since the pointer is not checked. What the constructor took from the statistic
    // is replaced below; a new field filled from the statistic needs the same here.
    SeriesChoice series(parameter, *findStatistic("00003"));
    series.collection = SeriesCollection::Continuous;
    series.statisticCode.clear();
    series.statisticName = "Instantaneous";
    series.variable = std::string("Instantaneous ") + parameter.variableName;
    series.interval = kInterval15Minute;
    series.dataType = kDataTypeInstantaneous;
    return series;
}

std::optional<SeriesChoice> continuousSeriesFor(std::string_view parameter) {
    const KnownParameter* p = findParameter(parameter);
    if (!p) return std::nullopt;
    return continuousSeries(*p);
}

const char* collectionName(SeriesCollection collection) {
    switch (collection) {
        case SeriesCollection::Daily: return "daily";
        case SeriesCollection::Continuous: return "continuous";
    }
    // Reached only by a value outside the enumerators, since the switch returns for both of them.
    return "daily";
}

}  // namespace durv
