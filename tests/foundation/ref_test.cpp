#include "foundation/Ref.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/SimpleVector.h"

namespace {

std::vector<std::string> gLog;

// A list node that holds the only handle to the next node, as semantic values do.
struct Node {
  explicit Node(std::string name) : name(std::move(name)) {}
  ~Node() {
    depth++;
    if (depth > maxDepth) maxDepth = depth;
    gLog.push_back(name);
    next = Ref<Node>();   // releasing here must queue, not recurse
    depth--;
  }
  std::string name;
  Ref<Node> next;
  static int depth, maxDepth;
};
int Node::depth = 0;
int Node::maxDepth = 0;

// Releases two handles of its own type from its destructor, A first, then B.
struct Parent {
  ~Parent() {
    gLog.push_back("parent begin");
    a = Ref<Node>();
    b = Ref<Node>();
    gLog.push_back("parent end");
  }
  Ref<Node> a, b;
};

struct Counted {
  Counted() { live++; }
  ~Counted() { live--; }
  static int live;
};
int Counted::live = 0;

TEST(Ref, LongChainIsFreedAtBoundedDepth) {
  const int kChain = 100000;
  Node::depth = Node::maxDepth = 0;
  gLog.clear();
  Ref<Node> head;
  head.BindNewObject(new Node("0"));
  Node* tail = &*head;
  for (int i = 1; i < kChain; i++) {
    tail->next.BindNewObject(new Node(std::to_string(i)));
    tail = &*tail->next;
  }
  head = Ref<Node>();
  EXPECT_EQ(gLog.size(), static_cast<size_t>(kChain));
  EXPECT_EQ(Node::maxDepth, 1);
  EXPECT_EQ(gLog.front(), "0");
  EXPECT_EQ(gLog.back(), std::to_string(kChain - 1));
}

// Records queued by one destructor go last-in first-out, after that destructor has finished.
TEST(Ref, QueuedRecordsAreDestroyedLastInFirstOut) {
  gLog.clear();
  Ref<Node> outer;
  outer.BindNewObject(new Node("outer"));
  outer->next.BindNewObject(new Node("A"));
  Ref<Node> a = outer->next;
  {
    Ref<Node> keep;
    keep.BindNewObject(new Node("B"));
    a->next = keep;   // A holds B as well; both go with A
  }
  a = Ref<Node>();
  outer = Ref<Node>();
  EXPECT_EQ(gLog, (std::vector<std::string>{"outer", "A", "B"}));

  gLog.clear();
  Ref<Parent> p;
  p.BindNewObject(new Parent);
  // Parent's handles are of another type, whose loop runs nested and at once.
  p->a.BindNewObject(new Node("A"));
  p->b.BindNewObject(new Node("B"));
  p = Ref<Parent>();
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent begin", "A", "B", "parent end"}));
}

struct Holder;
struct Holder {
  ~Holder() {
    gLog.push_back(name);
    first = Ref<Holder>();
    second = Ref<Holder>();
  }
  std::string name;
  Ref<Holder> first, second;
};

TEST(Ref, SameTypeReleasedFromADestructorIsDestroyedAfterIt) {
  gLog.clear();
  Ref<Holder> root;
  root.BindNewObject(new Holder);
  root->name = "root";
  root->first.BindNewObject(new Holder);
  root->first->name = "A";
  root->second.BindNewObject(new Holder);
  root->second->name = "B";
  root = Ref<Holder>();
  EXPECT_EQ(gLog, (std::vector<std::string>{"root", "B", "A"}));
}

TEST(Ref, EmptyHandles) {
  Ref<Counted> empty;
  Ref<Counted> zero(0);
  Ref<Counted> copy = empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(empty == zero);
  EXPECT_TRUE(copy == Ref<Counted>(0));
  copy.Unbind();
  empty = zero;
  EXPECT_EQ(empty.Rep(), nullptr);
}

TEST(Ref, NullObjectRecordTestsFalse) {
  Ref<Counted> r;
  r.BindNewObject(nullptr);
  EXPECT_NE(r.Rep(), nullptr);
  EXPECT_FALSE(r);
  EXPECT_FALSE(r == Ref<Counted>());
  r = Ref<Counted>();   // frees only the record
}

TEST(Ref, BindNewObjectReleasesTheOldRecordFirst) {
  Counted::live = 0;
  Ref<Counted> r;
  r.BindNewObject(new Counted);
  RefRep<Counted>* first = r.Rep();
  EXPECT_EQ(first->refCount, 1u);
  r.BindNewObject(new Counted);
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(r.Rep()->refCount, 1u);
  r = 0;
  EXPECT_EQ(Counted::live, 0);
}

TEST(Ref, EqualityComparesRecords) {
  Ref<Counted> a, b;
  a.BindNewObject(new Counted);
  b.BindNewObject(new Counted);
  Ref<Counted> a2 = a;
  Ref<Counted> a3(a);
  EXPECT_TRUE(a == a2);
  EXPECT_TRUE(a2 == a3);
  EXPECT_TRUE(a != b);
  EXPECT_EQ(a.Rep()->refCount, 3u);
  EXPECT_EQ(&*a, &*a2);
}

TEST(Ref, SelfAssignmentKeepsTheObject) {
  Counted::live = 0;
  Ref<Counted> r;
  r.BindNewObject(new Counted);
  Ref<Counted>& alias = r;
  r = alias;
  EXPECT_TRUE(r);
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(r.Rep()->refCount, 1u);
  r = 0;
  EXPECT_EQ(Counted::live, 0);
}

// The source lives inside the object whose last handle the assignment releases: copied or moved,
// the new record is in place before the old one goes. A move hands the count over and leaves the
// source empty.
TEST(Ref, AssignFromInsideTheReleasedObject) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "copied");
    gLog.clear();
    Ref<Node> head;
    head.BindNewObject(new Node("first"));
    head->next.BindNewObject(new Node("second"));
    if (move) {
      Ref<Node> moved(std::move(head->next));
      EXPECT_FALSE(head->next);
      EXPECT_EQ(moved.Rep()->refCount, 1u);
      head->next = std::move(moved);
      EXPECT_FALSE(moved);
      head = std::move(head->next);
    } else {
      head = head->next;
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"first"}));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name, "second");
    EXPECT_EQ(head.Rep()->refCount, 1u);
    head = 0;
    EXPECT_EQ(gLog, (std::vector<std::string>{"first", "second"}));
  }
}

// More than 65535 holders of one record.
TEST(Ref, CountsPastSixteenBits) {
  Counted::live = 0;
  const int kHolders = 70000;
  {
    Ref<Counted> r;
    r.BindNewObject(new Counted);
    std::vector<Ref<Counted>> holders(kHolders, r);
    EXPECT_EQ(r.Rep()->refCount, static_cast<uint32_t>(kHolders + 1));
    holders.resize(1);
    EXPECT_EQ(Counted::live, 1);
    holders.clear();
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Ref, HandlesInAVectorOfHandles) {
  Counted::live = 0;
  {
    SimpleVector<Ref<Counted>> v;
    for (int i = 0; i < 40; i++) {
      Ref<Counted> r;
      r.BindNewObject(new Counted);
      EXPECT_TRUE(v.push_back(r));
    }
    EXPECT_EQ(Counted::live, 40);
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
