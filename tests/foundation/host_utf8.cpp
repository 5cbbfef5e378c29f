// The host executable's UTF8Encode, which the foundation calls; tests have no host.
extern "C" int UTF8Encode(unsigned long code, char* buffer) {
  // Writes one to four bytes and no terminating zero, so the buffer needs room for four.
  unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  // For example, 0x20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  // The mask drops bits above the 21st, keeping the lead byte within 0xF0 to 0xF7.
  out[0] = static_cast<unsigned char>(0xF0 | ((code >> 18) & 0x07));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}
