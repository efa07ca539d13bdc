// The number codecs against their documented results.
//
// Input: 8 bytes bound of checkin (little-endian, signed), 1 byte width and 2 bytes
// fill character of the padding functions, 4 bytes value for the padding functions
// and inttobin, 1 byte choosing how the rest is read as text (Latin-1 or UTF-16
// code units), then the text for checkin and parseInteger.

#include "configvalues/codecs.h"
#include "fuzz/fuzzcheck.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    template <typename T> T take()
    {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && pos < size; ++i)
            bytes[i] = data[pos++];
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    const std::uint8_t* rest() const { return data + pos; }
    std::size_t restSize() const { return size - pos; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// The accepted integer form, read independently of the codec: leading spaces, a
// sign, decimal digits or hexadecimal ones after $, x, X, 0x or 0X, nothing after.
std::optional<std::int64_t> referenceParse(const QString& text)
{
    std::u16string s(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    std::size_t i = s.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (s[i] == u'+' || s[i] == u'-')
        negative = s[i++] == u'-';
    unsigned base = 10;
    if (s.compare(i, 2, u"0x") == 0 || s.compare(i, 2, u"0X") == 0) {
        // "0x" with nothing after it is no number in either reading.
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        i += 1;
    }
    if (i >= s.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        if (magnitude > std::numeric_limits<std::uint64_t>::max() / base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude < digit)
            return std::nullopt;
    }
    const std::uint64_t lowest = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    if (negative)
        return magnitude > lowest ? std::nullopt
                                  : std::optional<std::int64_t>(std::int64_t(0 - magnitude));
    if (magnitude >= lowest)
        return std::nullopt;
    return std::int64_t(magnitude);
}

void checkCheckin(std::int64_t max, const QString& text)
{
    const Checked<qint64> checked = checkin(max, text);
    const std::int64_t result = checked.value;
    const int beeps = checked.corrections;

    // The codec's parser reads the same numbers as the form says.
    const auto parsed = referenceParse(text);
    const auto full =
        parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    FUZZ_CHECK(full == parsed);

    // No field has a negative bound; every value then ends up corrected to 0.
    if (max < 0) {
        FUZZ_CHECK(result == 0 && beeps >= 1);
        return;
    }
    const auto inRange = parseInteger(text, 0, max);
    FUZZ_CHECK(inRange == (parsed && *parsed >= 0 && *parsed <= max ? parsed : std::nullopt));
    FUZZ_CHECK(result >= 0 && result <= max);
    if (inRange)
        FUZZ_CHECK(result == *inRange && beeps == 0);
    else if (parsed && *parsed > max)
        FUZZ_CHECK(result == max && beeps == 1);
    else
        FUZZ_CHECK(result == 0 && beeps == 1);
}

void checkPadding(int digits, QChar fill, int data)
{
    const QString number = QString::fromStdString(std::to_string(data));
    const QString filled = fillString(digits, fill, data);
    const qsizetype pad = std::max<qsizetype>(0, digits - number.size());
    FUZZ_CHECK(filled == QString(pad, fill) + number);
    FUZZ_CHECK(setString(digits, data) == QString(pad, QLatin1Char(' ')) + number);
}

void checkBinary(int value)
{
    QString expected;
    for (int bit = 7; bit >= 0; --bit) {
        const bool one = value >= 255 || (value > 0 && (value >> bit) & 1);
        expected += one ? QLatin1Char('1') : QLatin1Char('0');
    }
    FUZZ_CHECK(inttobin(value) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const auto max = input.take<std::int64_t>();
    const auto digits = input.take<std::int8_t>();
    const auto fill = input.take<char16_t>();
    const auto value = input.take<std::int32_t>();
    const auto textMode = input.take<std::uint8_t>();

    QString text;
    if (textMode & 1) {
        text.resize(qsizetype(input.restSize() / 2));
        std::memcpy(text.data(), input.rest(), size_t(text.size()) * 2);
    } else {
        text = QString::fromLatin1(reinterpret_cast<const char*>(input.rest()),
                                   qsizetype(input.restSize()));
    }

    checkCheckin(max, text);
    checkPadding(digits, QChar(fill), value);
    checkBinary(value);
    return 0;
}
