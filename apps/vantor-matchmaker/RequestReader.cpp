/*
 * Turns a connection's bytes into one checked request by looping over phases: the head, then a
 * counted body, or a cycle of chunk size, data and end followed by trailers. Read moves an offset
 * through the caller's buffer and erases what it used on the way out, so a call that runs short
 * resumes in the same phase. ReadHead picks the phase after the head and leaves out the framing
 * headers, since Finish writes a single length of its own. Finish and Refuse both end
 * State::Reading.
 */
#include "apps/vantor-matchmaker/RequestReader.h"

#include <algorithm>
#include <string_view>

namespace matchmaker {
namespace {

constexpr size_t kMaxChunkLine = 1024;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A CR or LF that is not part of a CRLF, or a NUL: a head with one could be read two ways.
bool HasStrayBreak(std::string_view head) {
  // A CR is checked against the byte after it and an LF against the one before, so the head must
  // be passed with its last CRLF whole: cut between the two, a good head would be refused.
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '\0') return true;
    if (c == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return true;
    if (c == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void RequestReader::Reset() {
  state_ = State::Reading;
  phase_ = Phase::Head;
  head_.clear();
  body_.clear();
  remaining_ = 0;
  trailerBytes_ = 0;
  wantsContinue_ = false;
  request_.clear();
  refusalStatus_ = 0;
  refusal_.clear();
}

bool RequestReader::TakeContinue() {
  const bool wants = wantsContinue_;
  wantsContinue_ = false;
  return wants;
}

RequestReader::State RequestReader::Refuse(int status, std::string why) {
  state_ = State::Refused;
  phase_ = Phase::Done;
  refusalStatus_ = status;
  refusal_ = std::move(why);
  body_.clear();
  return state_;
}

RequestReader::State RequestReader::Finish() {
  request_ = head_;
  // head_ ends in a CRLF but has no empty line, so the length goes on as one more header and the
  // double CRLF closes the head. A request without a body gets a length of 0.
  request_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
  request_ += body_;
  body_.clear();
  phase_ = Phase::Done;
  state_ = State::Complete;
  return state_;
}

RequestReader::State RequestReader::Read(std::string& bytes) {
  if (state_ != State::Reading) return state_;
  size_t at = 0;
  while (state_ == State::Reading) {
    const std::string_view rest = std::string_view(bytes).substr(at);
    if (phase_ == Phase::Head) {
      if (!ReadHead(bytes, at)) break;
    } else if (phase_ == Phase::Body || phase_ == Phase::ChunkData) {
      if (rest.empty()) break;
      const size_t n = size_t(std::min<uint64_t>(remaining_, rest.size()));
      body_.append(rest.substr(0, n));
      at += n;
      remaining_ -= n;
      if (remaining_ == 0) {
        if (phase_ == Phase::Body) Finish();
        else phase_ = Phase::ChunkEnd;
      }
    } else if (phase_ == Phase::ChunkEnd) {
      if (rest.size() < 2) break;
      if (rest.substr(0, 2) != "\r\n") Refuse(400, "a chunk does not end where its size says");
      at += 2;
      phase_ = Phase::ChunkSize;
    } else if (phase_ == Phase::ChunkSize) {
      const size_t end = rest.find("\r\n");
      if (end == std::string_view::npos) {
        if (rest.size() > kMaxChunkLine) Refuse(400, "a chunk size line is too long");
        break;
      }
      const std::string_view line = rest.substr(0, end);
      if (line.size() > kMaxChunkLine) {
        Refuse(400, "a chunk size line is too long");
        break;
      }
      uint64_t size = 0;
      size_t digits = 0;
      while (digits < line.size() && HexDigit(line[digits]) >= 0) {
        // At most 16 digits are folded in, which is 64 bits, so size cannot overflow; "1a" gives 1
        // * 16 + 10 = 26.
        size = size * 16 + uint64_t(HexDigit(line[digits]));
        if (++digits > 15) break;  // past any size we would take
      }
      const std::string_view after = Trim(line.substr(digits));
      // After 16 digits the rest may be more digits, so what follows is not checked then and the
      // size test below answers 413.
      if (digits == 0 || (digits <= 15 && !after.empty() && after.front() != ';')) {
        Refuse(400, "a chunk size is not hexadecimal");
        break;
      }
      // Each chunk is checked before its data is taken, so body_ never exceeds maxBody_ and the
      // subtraction cannot wrap. With a limit of 16384 and 16000 bytes held, 384 are left: chunk
      // size 180 (384) passes, 181 (385) is refused.
      if (digits > 15 || size > maxBody_ - body_.size()) {
        Refuse(413, "the body is too large: at most " + std::to_string(maxBody_) + " bytes of JSON");
        break;
      }
      at += end + 2;
      if (size == 0) {
        phase_ = Phase::Trailers;
      } else {
        remaining_ = size;
        phase_ = Phase::ChunkData;
      }
    } else if (phase_ == Phase::Trailers) {
      const size_t end = rest.find("\r\n");
      if (end == std::string_view::npos) {
        // An unfinished trailer line counts toward the limit but is not added to trailerBytes_, as
        // it stays in the buffer and is seen again on the next call.
        if (trailerBytes_ + rest.size() > maxHead_) Refuse(431, "the request's trailers are too large");
        break;
      }
      at += end + 2;
      if (end == 0) {
        Finish();
        break;
      }
      trailerBytes_ += end + 2;
      if (trailerBytes_ > maxHead_) Refuse(431, "the request's trailers are too large");
    } else {
      break;
    }
  }
  // The bytes are dropped only now, as the views taken in the loop point into them. An unfinished
  // line stays for the next call.
  bytes.erase(0, std::min(at, bytes.size()));
  return state_;
}

// The head, once it is all in: checked, its framing headers read, its plain form kept. False
// while it is still arriving.
bool RequestReader::ReadHead(std::string& bytes, size_t& at) {
  // Empty lines before a request are allowed (some clients end a body with an extra CRLF).
  while (bytes.compare(at, 2, "\r\n") == 0) at += 2;
  const size_t end = bytes.find("\r\n\r\n", at);
  if (end == std::string::npos) {
    if (bytes.size() - at > maxHead_) Refuse(431, "the request's head is too large");
    return false;
  }
  const std::string_view head = std::string_view(bytes).substr(at, end + 2 - at);  // its last CRLF kept
  at = end + 4;
  // The comma runs Refuse and then yields false. The size is tested here too because a head that
  // arrives whole never meets the test above.
  if (head.size() > maxHead_) return Refuse(431, "the request's head is too large"), false;
  if (HasStrayBreak(head)) return Refuse(400, "the request's head has a broken line"), false;

  bool hasLength = false, chunked = false, expectContinue = false;
  uint64_t length = 0;
  size_t lineStart = 0;
  bool first = true;
  while (lineStart < head.size()) {
    const size_t lineEnd = head.find("\r\n", lineStart);
    const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      first = false;
      if (line.empty()) return Refuse(400, "the request has no request line"), false;
      head_.append(line).append("\r\n");
      continue;
    }
    if (line.front() == ' ' || line.front() == '\t') return Refuse(400, "folded header lines are not taken"), false;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return Refuse(400, "a header line has no name"), false;
    const std::string_view name = line.substr(0, colon);
    // Without this, "Content-Length : 5" would match no name below and be copied into head_ beside
    // the length Finish adds.
    if (name.find_first_of(" \t") != std::string_view::npos) return Refuse(400, "a header name has a space"), false;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameNoCase(name, "Content-Length")) {
      if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
        return Refuse(400, "Content-Length is not a number"), false;
      uint64_t n = 0;
      // Fifteen digits fit in 64 bits, so n cannot overflow; longer values are refused unparsed,
      // leading zeros included.
      bool huge = value.size() > 15;
      if (!huge)
        for (char c : value) n = n * 10 + uint64_t(c - '0');
      if (huge || n > maxBody_)
        return Refuse(413, "the body is too large: at most " + std::to_string(maxBody_) + " bytes of JSON"), false;
      if (hasLength && n != length) return Refuse(400, "the request gives two lengths"), false;
      hasLength = true;
      length = n;
    } else if (SameNoCase(name, "Transfer-Encoding")) {
      if (chunked) return Refuse(400, "Transfer-Encoding is given twice"), false;
      if (!SameNoCase(value, "chunked")) return Refuse(501, "only the chunked transfer coding is taken"), false;
      chunked = true;
    } else if (SameNoCase(name, "Expect")) {
      expectContinue = SameNoCase(value, "100-continue");
    } else {
      head_.append(line).append("\r\n");
    }
  }
  // Tested after the loop because the two headers can come in either order.
  if (hasLength && chunked) return Refuse(400, "the request has both Content-Length and Transfer-Encoding"), false;
  if (chunked) {
    phase_ = Phase::ChunkSize;
  } else if (length > 0) {
    phase_ = Phase::Body;
    remaining_ = length;
  } else {
    // Without a body the request ends with its head. Entering Phase::Body with remaining_ at 0
    // would wait for a byte that may never come, and returning here also leaves wantsContinue_
    // false.
    Finish();
    return true;
  }
  wantsContinue_ = expectContinue;
  return true;
}

}  // namespace matchmaker
