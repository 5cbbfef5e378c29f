// The host executable's UTF8Encode, which the foundation's strings call; the tests have no host.
extern "C" int UTF8Encode(unsigned long code, char* buffer) {
  unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  // Lead byte: the length marker and the top bits; then six bits per continuation byte.
  int n = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  static unsigned char const kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = n - 1; i > 0; i--) {
    out[i] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<unsigned char>(kLead[n] | code);
  return n;
}
