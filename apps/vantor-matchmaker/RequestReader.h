#pragma once
// RequestReader: frames one HTTP/1.1 request out of a connection's bytes as they arrive, in
// pieces of any size, and refuses it as soon as it breaks a limit, so nothing beyond the limits
// is ever kept (a chunked body of 200 MB is refused after its first 16 KB, not read whole).
//
// The head (request line and headers, up to the empty line) may hold maxHeadBytes; the body,
// told by Content-Length or sent in chunks, maxBodyBytes once decoded. Chunk extensions and
// trailers are read and dropped. A complete request is handed on in a plain form: the request
// line and headers as sent, less Content-Length, Transfer-Encoding and Expect, then one
// Content-Length for the decoded body, then the body.
//
// Refusals: 400 malformed framing (a bad length or chunk line, both Content-Length and
// Transfer-Encoding, lengths that disagree), 413 a body over the limit, 431 a head over the
// limit, 501 a transfer coding other than chunked.
#include <cstddef>
#include <cstdint>
#include <string>

namespace matchmaker {

class RequestReader {
 public:
  RequestReader(size_t maxHeadBytes, size_t maxBodyBytes) : maxHead_(maxHeadBytes), maxBody_(maxBodyBytes) {}

  enum class State { Reading, Complete, Refused };

  // Takes from the front of `bytes` what belongs to this request; what follows a complete
  // request (the next one on the connection) is left there. Once Complete or Refused it takes
  // nothing more until Reset.
  State Read(std::string& bytes);
  State state() const { return state_; }
  // True once the head is in (the body may still be arriving).
  bool started() const { return phase_ != Phase::Head; }

  // Complete: the request in its plain form.
  const std::string& request() const { return request_; }
  // Refused: the status and why.
  int refusalStatus() const { return refusalStatus_; }
  const std::string& refusal() const { return refusal_; }
  // True once, when the head is in, a body is still to come and the client waits for a
  // "100 Continue" before sending it.
  bool TakeContinue();

  // Ready for the connection's next request.
  void Reset();

 private:
  enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

  bool ReadHead(std::string& bytes, size_t& at);
  State Refuse(int status, std::string why);
  State Finish();

  const size_t maxHead_, maxBody_;
  State state_ = State::Reading;
  Phase phase_ = Phase::Head;
  std::string head_;  // the plain head, without its empty line
  std::string body_;
  uint64_t remaining_ = 0;  // of the body (Content-Length) or of the current chunk
  size_t trailerBytes_ = 0;
  bool wantsContinue_ = false;
  std::string request_;
  int refusalStatus_ = 0;
  std::string refusal_;
};

}  // namespace matchmaker
