/*
 * Takes fields one after another from the front of a text, with m_pos marking where the next
 * begins. The readers skip white space, consume their stretch and move m_pos behind it. A failure
 * goes through stop(), which sets m_stopped and so blocks all later reads; a caller can therefore
 * chain calls without checking each.
 */
#include "catalogue/FieldScanner.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <limits>

namespace tavlo {

namespace {

// These tests take the int from charAt(), whose -1 past the end fits no class, so loops built on
// them end with the text.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int toLower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The C locale, so that "0.5" reads the same on a desktop whose locale writes "0,5".
locale_t cLocale() {
  // Created once, on first use, and kept until the program ends.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

// Without a NUL, find() gives npos and substr() keeps everything. Only a view is held, so the
// caller's text must outlive the scanner.
FieldScanner::FieldScanner(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

int FieldScanner::charAt(std::size_t pos) const {
  // The cast keeps bytes above 127 from turning negative and passing for the end.
  return pos < m_text.size() ? static_cast<unsigned char>(m_text[pos]) : -1;
}

bool FieldScanner::skipSpace() {
  while (isSpace(charAt(m_pos))) ++m_pos;
  return m_pos < m_text.size();
}

bool FieldScanner::stop() {
  m_stopped = true;
  return false;
}

bool FieldScanner::word(std::string& out) {
  if (m_stopped || !skipSpace()) return stop();
  const std::size_t start = m_pos;
  while (m_pos < m_text.size() && !isSpace(charAt(m_pos))) ++m_pos;
  out.assign(m_text.substr(start, m_pos - start));
  return true;
}

bool FieldScanner::real(double& out) {
  if (m_stopped || !skipSpace()) return stop();
  // Gather the characters that may begin a number, exactly as formatted input does, then
  // convert them. A gathered stretch that converts only in part ("1e", "0x.") keeps the
  // converted value and still consumes the whole stretch.
  std::string number;
  // A local position, so a failed conversion leaves m_pos at the field's start.
  std::size_t pos = m_pos;
  int c = charAt(pos);
  const bool gotSign = c == '+' || c == '-';
  if (gotSign) {
    number += static_cast<char>(c);
    c = charAt(++pos);
    if (c < 0) return stop();
  }
  const auto take = [&](std::string_view letters) {  // a spelled-out word, any case
    for (const char letter : letters) {
      if (toLower(c) != letter) return false;
      number += static_cast<char>(c);
      c = charAt(++pos);
    }
    return true;
  };
  if (toLower(c) == 'n') {
    if (!take("nan")) return stop();
  } else if (toLower(c) == 'i') {
    if (!take("inf")) return stop();
    // "inf" may stand alone, but a following "i" commits to the whole "infinity": "infinite"
    // fails.
    if (toLower(c) == 'i' && !take("inity")) return stop();
  } else {
    bool hex = false;
    bool gotDigit = false;
    bool gotDot = false;
    bool gotExponent = false;
    char exponentMark = 'e';
    if (c == '0') {
      number += '0';
      c = charAt(++pos);
      if (toLower(c) == 'x') {
        number += static_cast<char>(c);
        c = charAt(++pos);
        hex = true;
        exponentMark = 'p';
      } else {
        gotDigit = true;
      }
    }
    for (; c >= 0; c = charAt(++pos)) {
      // After the exponent mark only decimal digits count, even in a hexadecimal number.
      if (isDigit(c) || (hex && !gotExponent && isHexDigit(c))) {
        gotDigit = true;
      } else if (gotExponent && number.back() == exponentMark && (c == '+' || c == '-')) {
      } else if (gotDigit && !gotExponent && toLower(c) == exponentMark) {
        // An exponent also rules out a later dot: "1e5.2" gives 1e5 and leaves ".2".
        gotExponent = gotDot = true;
        // Stored in lower case so that the sign test above recognises it: "1E-3" is gathered as
        // "1e-3".
        c = exponentMark;
      } else if (!gotDot && c == '.') {
        gotDot = true;
      } else {
        break;  // not part of the number: left for the next field
      }
      number += static_cast<char>(c);
    }
    const std::size_t signLength = gotSign ? 1 : 0;
    // Nothing but a sign, or a bare "0x", is no number.
    if (number.size() == signLength || (hex && number.size() == signLength + 2)) return stop();
  }
  char* end = nullptr;
  const double value = strtod_l(number.c_str(), &end, cLocale());
  // Catches a stretch without digits, such as ".".
  if (end == number.c_str()) return stop();
  out = value;
  m_pos = pos;
  return true;
}

bool FieldScanner::integer(std::int64_t& out) {
  if (m_stopped || !skipSpace()) return stop();
  std::size_t pos = m_pos;
  const int sign = charAt(pos);
  const bool negative = sign == '-';
  if (sign == '+' || sign == '-') ++pos;
  const std::size_t digitsStart = pos;
  while (isDigit(charAt(pos))) ++pos;
  if (pos == digitsStart) return stop();
  // Out of range saturates, as the C library's conversion does.
  std::uint64_t magnitude = 0;
  const char* first = m_text.data() + digitsStart;
  const auto parsed = std::from_chars(first, m_text.data() + pos, magnitude);
  constexpr std::uint64_t kMaxMagnitude = std::numeric_limits<std::int64_t>::max();
  // from_chars leaves magnitude at 0 on overflow, so the largest value is set to trigger the
  // clamping below.
  if (parsed.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
  // Negating is done only up to the int64 maximum, where it cannot overflow; a magnitude of 2^63
  // gives the minimum, which is exact.
  if (negative) {
    out = magnitude > kMaxMagnitude ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
  } else {
    out = magnitude > kMaxMagnitude ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(magnitude);
  }
  m_pos = pos;
  return true;
}

}  // namespace tavlo
