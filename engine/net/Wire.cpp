/*
 * Turns values into the bytes of network messages and back. The writing side appends to one
 * growing buffer; the reading side moves a position over bytes it does not own, so the source must
 * outlive the reader and any block cut from it. Nothing on the wire names a type, so reads must
 * follow the order of the writes. A failed check only clears a flag, which lets a caller read a
 * whole message and test ok() once.
 */
#include "engine/net/Wire.h"

#include <cmath>
#include <cstring>

namespace engine::net {

// Seven bits per byte, with the top bit set while more follow. For 300 the loop writes 0x2c | 0x80
// = 0xac and leaves 2, giving ac 02. Zero skips the loop and still takes one byte.
void NetWriter::WriteVarUint(uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(uint8_t(v) | 0x80);
    v >>= 7;
  }
  bytes_.push_back(uint8_t(v));
}

void NetWriter::WriteFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  // Shifting fixes the byte order whatever the machine's own is.
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(bits >> (8 * i)));
}

void NetWriter::WriteText(std::string_view text) {
  WriteVarUint(text.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void NetWriter::WriteVec3(Vec3 v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
  WriteFloat(v.z);
}

void NetWriter::WriteQuat(Quat q) {
  WriteFloat(q.x);
  WriteFloat(q.y);
  WriteFloat(q.z);
  WriteFloat(q.w);
}

void NetWriter::WriteBlock(const NetWriter& inner) {
  WriteVarUint(inner.size());
  WriteBytes(inner.bytes().data(), inner.size());
}

uint64_t NetReader::ReadVarUint() {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (!ok_ || pos_ >= size_) return Fail(), 0;
    uint8_t b = data_[pos_++];
    // The tenth byte has room for one bit only. If it also asks for another byte, the loop ends
    // and the read fails below.
    if (shift == 63 && (b & 0x7e)) return Fail(), 0;  // more than 64 bits
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  return Fail(), 0;
}

uint32_t NetReader::ReadVarUint32() {
  uint64_t v = ReadVarUint();
  if (v > 0xffffffffull) return Fail(), 0;
  return ok_ ? uint32_t(v) : 0;
}

float NetReader::ReadFloat() {
  if (!ok_ || remaining() < 4) return Fail(), 0.f;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(data_[pos_++]) << (8 * i);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

bool NetReader::ReadBool() {
  uint8_t b = ReadByte();
  if (b > 1) return Fail(), false;
  return b == 1;
}

uint8_t NetReader::ReadByte() {
  if (!ok_ || pos_ >= size_) return Fail(), 0;
  return data_[pos_++];
}

std::string NetReader::ReadText(size_t maxBytes) {
  uint64_t length = ReadVarUint();
  // Checked in 64 bits before anything is allocated, so a huge length costs nothing.
  if (!ok_ || length > maxBytes || length > remaining()) return Fail(), std::string();
  std::string text(reinterpret_cast<const char*>(data_ + pos_), size_t(length));
  pos_ += size_t(length);
  if (!IsValidUtf8(text)) return Fail(), std::string();
  return text;
}

Vec3 NetReader::ReadVec3() {
  Vec3 v;
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  return ok_ ? v : Vec3(0);
}

Quat NetReader::ReadQuat() {
  float x = ReadFloat(), y = ReadFloat(), z = ReadFloat(), w = ReadFloat();
  // The constructor takes w first, while the wire carries it last.
  if (!ok_) return Quat(1, 0, 0, 0);
  return Quat(w, x, y, z);
}

size_t NetReader::ReadCount(size_t max) {
  uint64_t count = ReadVarUint();
  // Every item takes at least one byte, so a count above what is left is a lie.
  if (!ok_ || count > max || count > remaining()) return Fail(), 0;
  return size_t(count);
}

NetReader NetReader::ReadBlock() {
  uint64_t length = ReadVarUint();
  if (!ok_ || length > remaining()) {
    Fail();
    NetReader empty(nullptr, 0);
    empty.Fail();
    return empty;
  }
  NetReader block(data_ + pos_, size_t(length));
  pos_ += size_t(length);
  return block;
}

bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    // Refuses a longer form than needed: c0 af decodes to 0x2f, which fits in one byte.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace engine::net
