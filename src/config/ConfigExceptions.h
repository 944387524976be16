// The configuration store reports every failure as an exception carrying a
// Shift-JIS message; callers catch Exception to show any of them.
#pragma once

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A list position or pointer that the list does not hold.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A text that is not an integer of the requested type.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A path that ends in a lone escape character.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// The settings file could not be created.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// The settings file was created but could not be written completely; the file
// it was to replace is left as it was.
class EFWriteError : public Exception {
public:
    using Exception::Exception;
};

// The settings file was opened but could not be read to its end.
class EFReadError : public Exception {
public:
    using Exception::Exception;
};
