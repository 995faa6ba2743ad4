#pragma once
// The bytes of the game's network messages.
//
//   unsigned integers  7-bit varints, low bits first; a signed int travels as its 32-bit two's
//                      complement (so -1 and HP -9900 take five bytes, and read back exactly)
//   floats             4 bytes, IEEE 754, little-endian
//   bool               1 byte, 0 or 1 (anything else is malformed)
//   text               varint byte count, then that many bytes of UTF-8 (checked)
//   vectors            3 floats; rotations 4 floats (x, y, z, w); a body's pose quantised
//                      (WirePosition, WireRotation, WireVelocity: see PoseWire.h)
//   lists              varint count (capped by the reader), then the items
// Every read is bounds-checked: a reader that runs out or meets a bad value fails, stays
// failed, and answers zero values from then on; the caller drops the whole message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::net {

class NetWriter {
 public:
  void WriteVarUint(uint64_t v);
  void WriteInt(int32_t v) { WriteVarUint(uint32_t(v)); }
  void WriteUint(uint32_t v) { WriteVarUint(v); }
  void WriteFloat(float v);
  void WriteBool(bool v) { bytes_.push_back(v ? 1 : 0); }
  void WriteByte(uint8_t v) { bytes_.push_back(v); }
  void WriteText(std::string_view text);
  void WriteVec3(Vec3 v);
  void WriteQuat(Quat q);
  void WriteBytes(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
  // A length-prefixed block: what another writer wrote.
  void WriteBlock(const NetWriter& inner);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  void Clear() { bytes_.clear(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class NetReader {
 public:
  // Longest text and longest list a message may carry.
  static constexpr size_t kMaxText = 16 * 1024;
  static constexpr size_t kMaxListCount = 4096;

  NetReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit NetReader(const std::vector<uint8_t>& bytes) : NetReader(bytes.data(), bytes.size()) {}

  uint64_t ReadVarUint();
  int32_t ReadInt() { return int32_t(uint32_t(ReadVarUint32())); }
  uint32_t ReadUint() { return ReadVarUint32(); }
  float ReadFloat();
  bool ReadBool();
  uint8_t ReadByte();
  std::string ReadText(size_t maxBytes = kMaxText);
  Vec3 ReadVec3();
  Quat ReadQuat();
  // A list count, failing the reader above `max` or when fewer bytes remain than the count.
  size_t ReadCount(size_t max = kMaxListCount);
  // A length-prefixed block, as a reader of its own (empty and failed when it does not fit).
  NetReader ReadBlock();

  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }
  size_t remaining() const { return size_ - pos_; }
  void Fail() { ok_ = false; }

 private:
  uint32_t ReadVarUint32();

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace engine::net
