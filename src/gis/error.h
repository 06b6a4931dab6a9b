// The one exception type for failures of the GIS host and the platform layer:
// a number (the conventional runtime numbers, or the geodatabase range) and a description
// that names what failed in words a user understands.
#pragma once

#include <stdexcept>
#include <string>

namespace durv {

namespace err {
// Conventional runtime error numbers.
inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;  // any other failure of a file operation
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;
// Geodatabase errors: 3000 to 3099.
inline constexpr int GdbFirst = 3000;
inline constexpr int GdbNotAGeodatabase = 3001;   // the file is not one of our personal geodatabases
inline constexpr int GdbTableNotFound = 3002;     // no table of that name
inline constexpr int GdbTableExists = 3003;       // a table of that name is already there
inline constexpr int GdbFieldNotFound = 3004;     // no field at that index or of that name
inline constexpr int GdbValueRefused = 3005;      // a value the field does not accept
inline constexpr int GdbLocked = 3006;            // the file is locked by another program
inline constexpr int GdbReadOnly = 3007;          // the file or its folder cannot be written
inline constexpr int GdbBadName = 3008;           // a table or field name the geodatabase refuses
inline constexpr int GdbIo = 3009;                // any other failure of the database engine
inline constexpr int GdbConnection = 3010;        // the database server cannot be reached, or the connection was lost
inline constexpr int GdbRolledBack = 3011;        // the server rolled the transaction back: nothing since the last commit is kept
inline constexpr int GdbLast = 3099;
}  // namespace err

class HostError : public std::runtime_error {
public:
    HostError(int number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}

    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

private:
    int number_;
    std::string description_;
};

// Error 91 with the runtime's own words: a host object the code needs is missing.
[[noreturn]] inline void throwObjectNotSet() {
    throw HostError(err::ObjectNotSet, "Object variable or With block variable not set");
}

}  // namespace durv
