#pragma once
#include <QString>
#include <vector>

// The Like pattern match, case-sensitive: "?" any one character, "*" any run
// (also none), "#" one digit 0-9, "[abc]" / "[a-z]" one character of the list, "[!abc]" one
// character not in it, "[]" nothing at all. "-" at the start or end of a list stands for
// itself; "[", "?", "#" and "*" are taken literally inside a list.
namespace platform {

// A pattern read once and matched against many texts.
class LikePattern {
 public:
  explicit LikePattern(const QString& pattern);
  ~LikePattern();
  LikePattern(LikePattern&&) noexcept;
  LikePattern& operator=(LikePattern&&) noexcept;

  // False for a "[" without "]" or a range whose ends are in descending order.
  bool valid() const;
  // Whether text matches the pattern as a whole; never for an invalid pattern.
  bool matches(const QString& text) const;

 private:
  struct Token;
  std::vector<Token> tokens_;
  bool valid_ = false;
};

// LikePattern(pattern).matches(text).
bool like(const QString& text, const QString& pattern);

// Upper case one character at a time, so that the length never changes ("ß" stays "ß").
QString upperPerChar(const QString& text);

}  // namespace platform
