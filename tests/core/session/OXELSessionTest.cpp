/*
 * Covers the life of the one session a process can have, and the settings, registries and paging
 * systems reached through it. Tests in OXELSessionLife create and destroy the session themselves;
 * those on SessionTest get a new one from the fixture. Either way a test must end with no session
 * left, because the fixture's SetUp asserts that there is none. Several tests register stack
 * objects or pointers that are not real images, and these are detached before the session goes.
 */
#include "oxel/OXELSession.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/base/SessionServices.h"
#include "core/codec/NoResolver.h"
#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "core/session/SessionFixture.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/PagingFileProvider.h"
#include "oxel/ProgressCallback.h"
#include "runtime/TemporaryFilePagingSystemInterface.h"

namespace {

using Oxel::OXELSession;
using TestCodecs::NoResolver;

struct FailedCreate {
  const char* name;
  Oxel::FileSpecifier pagingFile;
  int code;
};

// Failures come first and a good create last, in one test, so anything a failed attempt left
// behind would spoil the later success.
TEST(OXELSessionLife, FailedCreateLeavesNoSessionAndALaterCreateSucceeds) {
  // A name that cannot be used gives code 9, and a usable name whose folder is missing gives code
  // 1. The message is the same for both.
  const FailedCreate cases[] = {
      {"empty name", sessionTestPath(""), 9},
      {"not a path", Oxel::FileSpecifier(), 9},
      {"missing folder", sessionTestPath("/nonexistent-folder-of-the-tests/IMG1"), 1},
  };
  for (const FailedCreate& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      OXELSession::create(c.pagingFile, 0, 0);
      ADD_FAILURE() << "no exception";
    } catch (Oxel::FileIOException* e) {
      // The library throws pointers. The handler passes the exception to owned first, and e stays
      // readable for the checks while owned is in scope.
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), c.code);
      EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Unable to create temporary file"));
    }
    EXPECT_EQ(OXELSession::getInstance(), nullptr);
    // Compared by address: after a failure the library must be back on its default run time, not
    // on one that belonged to the failed session.
    EXPECT_EQ(&Oxel::currentRunTime(), &Oxel::defaultRunTime());
  }

  TemporaryPagingFileName pagingFile;
  OXELSession* session = OXELSession::create(pagingFile.specifier(), 1 << 20, 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(OXELSession::getInstance(), session);
  EXPECT_NE(session->getPageVolume(), nullptr);
  // Later calls ignore their arguments, the bad ones too.
  EXPECT_EQ(OXELSession::create(sessionTestPath(""), 0, 0), session);
  OXELSession::destroyForTesting();
  EXPECT_EQ(OXELSession::getInstance(), nullptr);
}

TEST(OXELSessionLife, ConcurrentFirstCallsBuildOneSession) {
  TemporaryPagingFileName pagingFile;
  // Built before the threads start, so they share one finished value that none of them changes.
  const Oxel::FileSpecifier path = pagingFile.specifier();
  OXELSession* seen[4] = {};
  std::thread threads[4];
  // Each thread writes its own element of seen, and the joins below make those writes visible
  // here, so the array needs no lock.
  for (int i = 0; i < 4; ++i)
    threads[i] = std::thread([&, i] { seen[i] = OXELSession::create(path, 0, 0); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (OXELSession* s : seen) EXPECT_EQ(s, seen[0]);
  OXELSession::destroyForTesting();
}

// The library's free functions must hand out the session's own objects, so the run time and the
// allocator are compared by address.
TEST_F(SessionTest, InstallsItsRunTimeAndLockAsTheLibrarysServices) {
  ASSERT_NE(session->getRunTime(), nullptr);
  EXPECT_EQ(&Oxel::currentRunTime(), session->getRunTime());
  EXPECT_EQ(&Oxel::currentAllocator(), session->getMemoryAllocator());
  EXPECT_NE(Oxel::globalLock(), nullptr);
  EXPECT_NE(session->getJobManager(), nullptr);
}

// These hold for a session created with zero for both numbers, as the fixture does.
TEST_F(SessionTest, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(session->getPagingMode(), 0);
  EXPECT_EQ(session->getDescriptorRetention(), 1);
  EXPECT_TRUE(session->isDirectReadEnabled());
  EXPECT_EQ(session->getNumCodecs(), 0);
  EXPECT_EQ(session->getRelatedFileResolver(), nullptr);
  EXPECT_EQ(session->getProgressCallback(), nullptr);
  EXPECT_EQ(session->getImageCount(), 0);
  // The automatic tile heap exists from the start.
  EXPECT_GT(session->getMemoryBudget(), 0);
}

TEST_F(SessionTest, VersionIsReadFromTheLibraryRecord) {
  // None of the expected numbers is -1, so an output that getVersion leaves unwritten shows up.
  int apiMajor = -1, apiMinor = -1, major = -1, minor = -1, build = -1;
  EXPECT_EQ(session->getVersion(apiMajor, apiMinor, major, minor, build), 103);
  EXPECT_EQ(apiMajor, 6);
  EXPECT_EQ(apiMinor, 0);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(build, 103);
}

// One value goes to both settings in each row, and the session is kept from row to row, so the
// order of the rows matters.
TEST_F(SessionTest, ModeSettingsRoundTripAndIgnoreUnknownValues) {
  struct Case {
    int value;
    int pagingModeAfter;
    int retentionAfter;
  };
  // It starts with 2, which differs from both defaults (0 and 1). The row with 0 comes just before
  // 3 and -1, so a value that is ignored must leave 0 in place.
  const Case cases[] = {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {3, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    session->setPagingMode(c.value);
    session->setDescriptorRetention(c.value);
    EXPECT_EQ(session->getPagingMode(), c.pagingModeAfter);
    EXPECT_EQ(session->getDescriptorRetention(), c.retentionAfter);
  }
  session->disableDirectRead(true);
  EXPECT_FALSE(session->isDirectReadEnabled());
  session->disableDirectRead(false);
  EXPECT_TRUE(session->isDirectReadEnabled());
}

class NoProvider : public PagingFileProvider {
 public:
  int provideFile(std::int64_t, Oxel::FileSpecifier&, std::int64_t&) override { return 0; }
};

class AlwaysGoOn : public ProgressCallback {
 public:
  bool reportProgress(int, int) override { return true; }
};

// Each setter is called with a first object, a second one and then null, and must return the one
// before. The closing null also detaches the stack objects, which matters for the resolver because
// the session deletes the one it holds.
TEST_F(SessionTest, CallbackSettersReturnWhatTheyReplace) {
  NoResolver first, second;
  EXPECT_EQ(session->setRelatedFileResolver(&first), nullptr);
  EXPECT_EQ(session->setRelatedFileResolver(&second), &first);
  EXPECT_EQ(session->getRelatedFileResolver(), &second);
  EXPECT_EQ(session->setRelatedFileResolver(nullptr), &second);

  AlwaysGoOn progressA, progressB;
  EXPECT_EQ(session->setProgressCallback(&progressA), nullptr);
  EXPECT_EQ(session->setProgressCallback(&progressB), &progressA);
  EXPECT_EQ(session->getProgressCallback(), &progressB);
  EXPECT_EQ(session->setProgressCallback(nullptr), &progressB);

  // The provider also reaches the page volume.
  NoProvider providerA, providerB;
  EXPECT_EQ(session->setPagingFileProvider(&providerA), nullptr);
  EXPECT_EQ(session->setPagingFileProvider(&providerB), &providerA);
  auto* volume = dynamic_cast<Oxel::TemporaryFilePagingSystemInterface*>(session->getPageVolume());
  ASSERT_NE(volume, nullptr);
  // Setting the same provider again reads the volume's current one without changing it. Getting
  // providerB back shows that the session had passed it on.
  EXPECT_EQ(volume->setPagingFileProvider(&providerB), &providerB);
  EXPECT_EQ(session->setPagingFileProvider(nullptr), &providerB);
}

TEST(OXELSessionLife, DestroyingTheSessionDeletesItsResolver) {
  TemporaryPagingFileName pagingFile;
  OXELSession* session = OXELSession::create(pagingFile.specifier(), 0, 0);
  ASSERT_NE(session, nullptr);
  int deletions = 0;
  // Allocated with new because the session deletes it. The counter is a local that outlives the
  // session, which is destroyed two lines below.
  session->setRelatedFileResolver(new NoResolver(&deletions));
  OXELSession::destroyForTesting();
  EXPECT_EQ(deletions, 1);
}

TEST_F(SessionTest, PagingModeIsRefusedWhileAnImageIsRegistered) {
  // The registry only stores the pointer; any object stands for an image here.
  int placeholder = 0;
  auto* image = reinterpret_cast<Oxel::ImageImp*>(&placeholder);
  const int id = session->registerImage(image);
  ASSERT_GE(id, 0);
  EXPECT_EQ(session->getImage(id), image);
  EXPECT_EQ(session->getImageCount(), 1);

  bool caughtAsRoot = false;
  try {
    // Two nested handlers are needed because C++ matches a thrown pointer by its static type. An
    // OXELSettingsException* would also convert to the root pointer, so the outer handler alone
    // could not tell the two apart. The inner one catches it first and reports the failure.
    try {
      session->setPagingMode(1);
    } catch (Oxel::OXELSettingsException* e) {
      // Thrown as a root pointer: a handler for the subclass pointer must not see it.
      Oxel::CaughtException owned(e);
      ADD_FAILURE() << "caught as OXELSettingsException*";
    }
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    caughtAsRoot = true;
    // The object itself is still of the subclass, which is how the caller gets at the code.
    auto* settings = dynamic_cast<Oxel::OXELSettingsException*>(e);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getCode(), 0);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Must be called before loading any images"));
  }
  EXPECT_TRUE(caughtAsRoot);
  // The refusal came before any change, so the mode is still the default.
  EXPECT_EQ(session->getPagingMode(), 0);

  session->unregisterImage(image);
  EXPECT_EQ(session->getImageCount(), 0);
  EXPECT_EQ(session->getImage(id), nullptr);
  // The same call as the refused one now succeeds, so the registered image was the reason.
  session->setPagingMode(1);
  EXPECT_EQ(session->getPagingMode(), 1);
}

// The first of two images is removed and a third must take its slot, so the slot count stays at 2
// and index 2 is the first one out of range.
TEST_F(SessionTest, ImageSlotsAreReusedAndOutOfRangeIndexesGiveNull) {
  int a = 0, b = 0, c = 0;
  auto* first = reinterpret_cast<Oxel::ImageImp*>(&a);
  auto* second = reinterpret_cast<Oxel::ImageImp*>(&b);
  auto* third = reinterpret_cast<Oxel::ImageImp*>(&c);
  const int firstId = session->registerImage(first);
  const int secondId = session->registerImage(second);
  EXPECT_NE(firstId, secondId);
  session->unregisterImage(first);
  EXPECT_EQ(session->registerImage(third), firstId);
  EXPECT_EQ(session->getImageSlotCount(), 2);
  EXPECT_EQ(session->getImage(-1), nullptr);
  EXPECT_EQ(session->getImage(2), nullptr);
  // Null takes no slot and gives -1, which is also an index that getImage answers with null.
  EXPECT_EQ(session->registerImage(nullptr), -1);
  // These pointers lead to plain ints, so they are removed before TearDown destroys the session.
  session->unregisterImage(second);
  session->unregisterImage(third);
  EXPECT_EQ(session->getImageCount(), 0);
}

TEST_F(SessionTest, PagingFilesWithANegativeMaximumAreRefused) {
  TemporaryPagingFileName extra;
  EXPECT_FALSE(session->addPagingFile(extra.specifier(), -1));
  // The same file is accepted here, so the refusal above came from the maximum of -1 and not from
  // the name.
  EXPECT_TRUE(session->addPagingFile(extra.specifier(), 1 << 20));
}

TEST_F(SessionTest, PagingFilesThatCannotBeCreatedAreNotReportedAsAdded) {
  // The maximum is valid, which leaves the missing folder as the reason for false.
  EXPECT_FALSE(session->addPagingFile(sessionTestPath("/nonexistent-folder/IMGpage"), 1 << 20));
}

TEST_F(SessionTest, MemoryBudgetRoundTrips) {
  session->setMemoryBudget(4096);
  EXPECT_EQ(session->getMemoryBudget(), 4096);
  // A refused budget leaves the heap and the budget as they were.
  session->setMemoryBudget(-16);
  EXPECT_EQ(session->getMemoryBudget(), 4096);
}

// Two threads ask for both systems at about the same time, and each must get the same objects as
// the other. Each thread has its own array element, so the results are read after the join.
TEST_F(SessionTest, PagingSystemsAreMadeOnceOnFirstRequest) {
  Oxel::DelayLoadPageSystem* delayLoad[2] = {};
  Oxel::DirectReadPagingSystem* directRead[2] = {};
  std::thread other([&] {
    delayLoad[1] = session->getDelayLoadPageSystem();
    directRead[1] = session->getDirectReadPagingSystem();
  });
  delayLoad[0] = session->getDelayLoadPageSystem();
  directRead[0] = session->getDirectReadPagingSystem();
  other.join();
  ASSERT_NE(delayLoad[0], nullptr);
  ASSERT_NE(directRead[0], nullptr);
  EXPECT_EQ(delayLoad[1], delayLoad[0]);
  EXPECT_EQ(directRead[1], directRead[0]);
  EXPECT_EQ(session->getDelayLoadPageSystem(), delayLoad[0]);
  // The delay-load system keeps its tiles in the session's page volume.
  EXPECT_EQ(delayLoad[0]->getInvalidHandle(), session->getPageVolume()->getInvalidHandle());
  // The direct-read system does not hand out page sets on this request: it answers with its own
  // invalid handle.
  EXPECT_TRUE(directRead[0]->isInvalidHandle(directRead[0]->createPageSet(1, 1, 64)));
}

}  // namespace
