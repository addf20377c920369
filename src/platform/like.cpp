/*
 * Matches text against LIKE-style patterns: "*" stands for any run of characters, "?" for any one
 * character, "#" for one digit, and "[...]" for a set of characters or ranges, negated by a
 * leading "!". The constructor compiles the pattern once into tokens, and matches() walks those
 * tokens over the text. like() does both steps for a single test. valid_ is set only when the
 * whole pattern has been read.
 */
#include "platform/like.h"

#include <optional>
#include <utility>

namespace platform {

struct LikePattern::Token {
  enum Kind { Literal, Any, Digit, Set, Star };
  explicit Token(Kind k) : kind(k) {}
  Kind kind;
  char16_t ch = 0;
  bool negated = false;
  std::vector<std::pair<char16_t, char16_t>> ranges;

  bool matches(char16_t c) const {
    switch (kind) {
      case Literal:
        return c == ch;
      case Any:
        return true;
      case Digit:
        return c >= u'0' && c <= u'9';
      case Set: {
        bool in = false;
        for (const auto& [lo, hi] : ranges) in = in || (c >= lo && c <= hi);
        return in != negated;
      }
      case Star:
        break;
    }
    return false;
  }
};

LikePattern::LikePattern(const QString& pattern) {
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = pattern.at(i).unicode();
    if (c == u'*') {
      // Consecutive stars collapse into one, so "**" behaves like "*" and the match walk has fewer
      // fallbacks.
      if (tokens_.empty() || tokens_.back().kind != Token::Star)
        tokens_.push_back(Token(Token::Star));
    } else if (c == u'?') {
      tokens_.push_back(Token(Token::Any));
    } else if (c == u'#') {
      tokens_.push_back(Token(Token::Digit));
    } else if (c == u'[') {
      const qsizetype ende = pattern.indexOf(u']', i + 1);
      if (ende < 0) return;
      QStringView liste = QStringView(pattern).mid(i + 1, ende - i - 1);
      i = ende;
      if (liste.isEmpty()) continue;  // "[]" stands for the empty text
      Token t(Token::Set);
      if (liste.front() == u'!') {
        liste = liste.mid(1);
        if (liste.isEmpty()) {  // "[!]": any one character
          tokens_.push_back(Token(Token::Any));
          continue;
        }
        t.negated = true;
      }
      for (qsizetype k = 0; k < liste.size(); ++k) {
        const char16_t lo = liste.at(k).unicode();
        // "-" makes a range only between two characters, so "[a-]" holds "a" and "-" as single
        // characters.
        if (k + 2 < liste.size() && liste.at(k + 1) == u'-') {
          const char16_t hi = liste.at(k + 2).unicode();
          // A reversed range such as "[z-a]" returns before valid_ is set, so the pattern matches
          // nothing.
          if (hi < lo) return;
          t.ranges.emplace_back(lo, hi);
          k += 2;
        } else {
          t.ranges.emplace_back(lo, lo);
        }
      }
      tokens_.push_back(std::move(t));
    } else {
      Token t(Token::Literal);
      t.ch = c;
      tokens_.push_back(std::move(t));
    }
  }
  valid_ = true;
}

LikePattern::~LikePattern() = default;
LikePattern::LikePattern(LikePattern&&) noexcept = default;
LikePattern& LikePattern::operator=(LikePattern&&) noexcept = default;

bool LikePattern::valid() const { return valid_; }

bool LikePattern::matches(const QString& text) const {
  // A pattern that was never fully read answers false for every text, including the empty one.
  if (!valid_) return false;
  const std::vector<Token>& p = tokens_;
  // Every token but "*" takes exactly one character, so the usual walk that falls back to
  // the last "*" is exact.
  size_t ti = 0, pi = 0;
  std::optional<size_t> stern;
  size_t stern_text = 0;
  const size_t n = size_t(text.size());
  while (ti < n) {
    if (pi < p.size() && p[pi].kind == Token::Star) {
      stern = pi++;
      stern_text = ti;
    } else if (pi < p.size() && p[pi].matches(text.at(qsizetype(ti)).unicode())) {
      ++ti;
      ++pi;
    } else if (stern) {
      // A mismatch retries one character further along from the last star. For example, "*b"
      // against "ab" first fails on "a" against "b", then resumes at text position 1, where "b"
      // matches.
      pi = *stern + 1;
      ti = ++stern_text;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == Token::Star) ++pi;
  return pi == p.size();
}

bool like(const QString& text, const QString& pattern) {
  return LikePattern(pattern).matches(text);
}

// Each character is uppercased on its own, so the result always has the same length as the text.
QString upperPerChar(const QString& text) {
  QString gross = text;
  for (QChar& c : gross) c = c.toUpper();
  return gross;
}

}  // namespace platform
