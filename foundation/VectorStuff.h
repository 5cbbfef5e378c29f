#ifndef FOUNDATION_VECTORSTUFF_H
#define FOUNDATION_VECTORSTUFF_H

// Byte scanner behind a replaceable implementation, so a vectorised one can stand in for the loop.
class VectorStuffImp {
 public:
  // True when none of the n bytes from p is above 0x7F (true for n of 0).
  virtual bool ContainsOnlyLowBytes(const unsigned char* p, long n) = 0;

 protected:
  ~VectorStuffImp() = default;   // the process's one scanner is never deleted
};

class VectorStuffScalarImp : public VectorStuffImp {
 public:
  bool ContainsOnlyLowBytes(const unsigned char* p, long n) override;
};

// The process's scanner, made on first use.
VectorStuffImp* VectorStuff();

#endif
