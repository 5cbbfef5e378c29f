#include "compiler/expressions/JoinedText_p.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "compiler/model/SrcContext.h"
#include "foundation/TextEncodingUtil.h"
#include "foundation/string.h"

namespace {

constexpr long kFirstJoinCapacity = 64;

// The bytes of one chain of folds, shared by its values. Bytes once written never change, so a
// value that holds a prefix keeps its text however far later folds extend the buffer.
class JoinBuffer {
 public:
  JoinBuffer() = default;
  ~JoinBuffer() { delete[] bytes; }
  JoinBuffer(JoinBuffer const&) = delete;
  JoinBuffer& operator=(JoinBuffer const&) = delete;

  char const* Bytes() const { return bytes; }
  long Length() const { return length; }
  // Doubling: a chain of n pieces copies its text a bounded number of times. False when memory
  // is refused or the text grows too long; the bytes are then as they were.
  bool Append(char const* p, long n);

 private:
  char* bytes = nullptr;
  long length = 0;
  long capacity = 0;
};

bool JoinBuffer::Append(char const* p, long n) {
  if (n <= 0) return true;
  // A longer constant text is left to the run-time join, which refuses it.
  if (n > kMaxTextLength - length) return false;
  if (length + n > capacity) {
    // The piece may be this buffer's own prefix (v + v): find it again after the move.
    uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(bytes);
    bool own = bytes && at >= start && at < start + static_cast<uintptr_t>(length);
    long offset = own ? static_cast<long>(at - start) : 0;
    long wanted = capacity > 0 ? capacity : kFirstJoinCapacity;
    while (wanted < length + n) wanted = wanted > kMaxTextLength / 2 ? length + n : wanted * 2;
    char* grown = NewNotedArray<char>(wanted);
    if (!grown) return false;
    if (length > 0) memcpy(grown, bytes, length);
    delete[] bytes;
    bytes = grown;
    capacity = wanted;
    if (own) p = bytes + offset;
  }
  memmove(bytes + length, p, n);
  length += n;
  return true;
}

// The value of a String fold: a prefix of a chain's buffer, and a pooled literal only once
// something reads it. Intermediate values of a chain are read by nothing but the next fold.
class SemJoinedText : public SemBase {
 public:
  static Ref<SemBase> New(Ref<JoinBuffer> const& buffer, long length, unsigned long encoding,
                          SourceLocation const& at);

  string toString() const override;
  bool IsConstant() override { return true; }
  Ref<SemBase> Clone() override;
  using SemBase::SetType;
  void SetType(IRDataType) override { Error("SetType is prohibited on a constant"); }
  IRDataType GetType() override { return IRDataType(StringType); }
  IRValue GetValue() override { return Literal()->GetValue(); }
  TacAddr const* GetAddr() override { return Literal(); }

  Ref<JoinBuffer> const& Buffer() const { return buffer; }
  long Length() const { return length; }
  unsigned long Encoding() const { return encoding; }
  // The buffer ends where this text does: the next piece goes on in place.
  bool AtBufferEnd() const { return length == buffer->Length(); }

 private:
  SemJoinedText() : SemBase(SemTag('J', 'o', 'i', 'n')) {}
  string Text() const;
  TacAddr const* Literal();

  Ref<JoinBuffer> buffer;
  long length = 0;
  unsigned long encoding = kEncodingASCII;
  TacAddr const* literal = nullptr;  // the pool's, once read
};

Ref<SemBase> SemJoinedText::New(Ref<JoinBuffer> const& buffer, long length, unsigned long encoding,
                                SourceLocation const& at) {
  Ref<SemBase> handle;
  SemJoinedText* value = new (std::nothrow) SemJoinedText;
  if (!value) return handle;
  value->buffer = buffer;
  value->length = length;
  value->encoding = encoding;
  value->location = at;
  handle.BindNewObject(value);
  return handle;
}

string SemJoinedText::Text() const {
  string text;
  text.ConstructFromBuffer(buffer->Bytes(), static_cast<int>(length));
  text.SetEncoding(encoding);
  return text;
}

string SemJoinedText::toString() const {
  IRValue value = kIRZeroValue;
  value.text = Text();
  return value.toString(IRDataType(StringType));
}

Ref<SemBase> SemJoinedText::Clone() {
  Ref<SemBase> copy = New(buffer, length, encoding, location);
  if (copy) static_cast<SemJoinedText*>(&*copy)->literal = literal;
  return copy;
}

TacAddr const* SemJoinedText::Literal() {
  if (!literal) literal = gContext->GetLiteral(Text());
  return literal;
}

// One operand of a join: a folded value's bytes in its buffer, or a plain constant's text.
struct Piece {
  explicit Piece(Ref<SemBase> const& value) : joined(dynamic_cast<SemJoinedText*>(&*value)) {
    if (joined) {
      bytes = joined->Buffer()->Bytes();
      length = joined->Length();
      encoding = joined->Encoding();
    } else {
      text = value->GetValue().text;
      bytes = text.CString();
      length = text.Length();
      encoding = text.Encoding();
    }
  }
  string Text() const {
    if (!joined) return text;
    string copy;
    copy.ConstructFromBuffer(bytes, static_cast<int>(length));
    copy.SetEncoding(encoding);
    return copy;
  }

  SemJoinedText* joined;
  string text;  // keeps a plain constant's bytes alive
  char const* bytes = nullptr;
  long length = 0;
  unsigned long encoding = kEncodingASCII;
};

// The value standing for one side unchanged, as the run-time join gives it when the other side
// is empty.
Ref<SemBase> Unchanged(Piece const& piece, SourceLocation const& at) {
  if (piece.joined) return SemJoinedText::New(piece.joined->Buffer(), piece.length, piece.encoding, at);
  return SemValue::New(gContext->GetLiteral(piece.text), &at);
}

}  // namespace

Ref<SemBase> FoldStringJoin(Ref<SemBase> left, Ref<SemBase> right, SourceLocation const& at) {
  Piece l(left);
  Piece r(right);
  if (r.length <= 0) return Unchanged(l, at);
  if (l.length <= 0) return Unchanged(r, at);

  unsigned long encoding = kEncodingUnknown;
  Ref<JoinBuffer> buffer;
  if (!JoinsUnconverted(l.encoding, r.encoding, &encoding)) {
    // A conversion (no text the lexer makes needs one): the run-time join's own result, copied.
    string joined = l.Text() + r.Text();
    if (joined.Length() <= 0) return Ref<SemBase>();
    buffer.BindNewObject(NewNoted<JoinBuffer>());
    if (!buffer || !buffer->Append(joined.CString(), joined.Length())) return Ref<SemBase>();
    return SemJoinedText::New(buffer, joined.Length(), joined.Encoding(), at);
  }
  if (l.joined && l.joined->AtBufferEnd()) {
    buffer = l.joined->Buffer();
  } else {
    buffer.BindNewObject(NewNoted<JoinBuffer>());
    if (!buffer || !buffer->Append(l.bytes, l.length)) return Ref<SemBase>();
  }
  // Every value of a buffer is a prefix of it. An empty handle leaves the pair to the run-time join.
  if (!buffer->Append(r.bytes, r.length)) return Ref<SemBase>();
  return SemJoinedText::New(buffer, l.length + r.length, encoding, at);
}
