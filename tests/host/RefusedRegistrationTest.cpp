// The host's start and the test plug-in's load with one heap or pool request refused, for every
// request of it, each in a child process (the host's tables live for the process). A refusal is
// noted (MemoryRefused), never a crash or an abort; a class is registered whole or not at all, so
// no lookup by name reads past a member list; and without a refusal everything is there.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/Host.h"
#include "tests/support/RefusingHeap.h"

using namespace vqhost;

namespace {

const char* const kPluginClasses[] = {"TestWidget", "TestGadget", "TestRaiser", "TestError"};
const char* const kHostClasses[] = {"RuntimeException", "OutOfBoundsException", "stackOverflowException"};

// A class's member lists hold the superclass's members, then its record's; every name the indexes
// know leads inside them.
bool Whole(const HostClass* cls) {
  const HostClass* super = cls->superclass;
  if (cls->record) {
    if (cls->methods.size() != (super ? super->methods.size() : 0) + cls->record->methodCount) return false;
    if (cls->properties.size() != (super ? super->properties.size() : 0) + cls->record->propertyCount)
      return false;
    if (cls->events.size() != (super ? super->events.size() : 0) + cls->record->eventCount) return false;
  }
  long index = 0;
  for (unsigned long i = 0; i < cls->methods.size(); i++)
    if (!cls->methodIndex.GetEntry(cls->methods[i]->name, index) ||
        static_cast<unsigned long>(index) >= cls->methods.size())
      return false;
  for (unsigned long i = 0; i < cls->properties.size(); i++)
    if (!cls->propertyIndex.GetEntry(cls->properties[i]->name, index) ||
        static_cast<unsigned long>(index) != i)
      return false;
  for (unsigned long i = 0; i < cls->events.size(); i++)
    if (!cls->eventIndex.GetEntry(cls->events[i]->name, index) || static_cast<unsigned long>(index) != i ||
        !cls->eventSlotById.GetEntry(cls->events[i]->id, index) || static_cast<unsigned long>(index) != i)
      return false;
  return true;
}

// In the child: loads with request refuseAt refused (0: none); what went wrong, or "" for nothing.
const char* LoadRefusing(long refuseAt, long* seen) {
  string error;
  Plugin* plugin = RefusingDuring(refuseAt, 1, [&] { return LoadPlugin(VQ_TEST_PLUGIN, &error); });
  *seen = gRequestsSeen;
  bool refused = MemoryRefused();
  if (!plugin && !refused) return "the plug-in did not load, and no refusal was noted";
  for (const char* name : kHostClasses) {
    HostClass* cls = FindClass(name);
    if (!cls && !refused) return "a class of the host's is missing, and no refusal was noted";
    if (cls && !Whole(cls)) return "a class of the host's is registered in part";
  }
  for (const char* name : kPluginClasses) {
    HostClass* cls = FindClass(name);
    if (!cls && !refused) return "a class of the plug-in is missing, and no refusal was noted";
    if (cls && !Whole(cls)) return "a class of the plug-in is registered in part";
    if (!cls) continue;
    // An instance's lookups by name, for every member the class has.
    QUAVobjectStruct* object = NewInstance(name);
    if (!object) {
      // TestRaiser's constructor raises by design.
      if (QUAVobjectStruct* pending = TakePendingException()) UnlockObject(pending);
      else if (!MemoryRefused()) return "an instance could not be made, and no refusal was noted";
      continue;
    }
    for (unsigned long i = 0; i < cls->methods.size(); i++)
      if (!FindMethod(object, cls->methods[i]->name.CString())) return "a method is not found by name";
    UnlockObject(object);
  }
  return "";
}

// Runs LoadRefusing in a child; its answer, or a description of how the child ended.
std::string InChild(long refuseAt, long* seen) {
  int pipes[2];
  if (pipe(pipes) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(pipes[0]);
    long count = 0;
    const char* what = LoadRefusing(refuseAt, &count);
    char line[256];
    int n = snprintf(line, sizeof line, "%ld %s", count, what);
    ssize_t written = write(pipes[1], line, static_cast<size_t>(n));
    _exit(written == n ? 0 : 1);
  }
  close(pipes[1]);
  char line[256] = {0};
  ssize_t n = read(pipes[0], line, sizeof line - 1);
  close(pipes[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return "ended without an answer";
  char* rest = nullptr;
  *seen = strtol(line, &rest, 10);
  return rest && *rest == ' ' ? std::string(rest + 1) : std::string("a malformed answer");
}

TEST(RefusedRegistration, EachRequestOfTheStartAndTheLoadRefusedInTurn) {
  long requests = 0;
  ASSERT_EQ(InChild(0, &requests), "");
  ASSERT_GT(requests, 20);
  for (long n = 1; n <= requests; n++) {
    long seen = 0;
    EXPECT_EQ(InChild(n, &seen), "") << "request " << n << " of " << requests << " refused";
  }
}

}  // namespace
