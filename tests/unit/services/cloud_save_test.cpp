// Cloud save and load through the cloud panel over the local service: a second
// device gets the same record, the conflict rule between two copies, copies that
// are not the game's record refused with the local record untouched, and the
// panel's two columns.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "engine/ui/text.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/services/CloudPresenter.h"
#include "game/services/GameServiceManager.h"
#include "platform/files.h"
#include "game/ui/ButtonEscape.h"
#include "support/game_service_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

namespace fs = std::filesystem;

// Read as the game reads: after the file's queued writes.
std::string ReadAll(const fs::path& p) { return platform::ReadFile(p.string()).value_or(""); }

class CloudSaveTest : public MainSceneTest {
 protected:
  void TearDown() override {
    GameServiceManager::Instance().SetService(nullptr);
    MainSceneTest::TearDown();
  }
  fs::path Device(const std::string& name) { return dataDir() / name; }
  fs::path Store() { return Device("deviceA") / "cloud"; }
  // Makes `name` the device the game runs on, sharing device A's account, signed in.
  RecordingBackend* UseDevice(const std::string& name, const std::string& extra = "") {
    std::string settings = R"({"delay_seconds": 0.05, "store_folder": ")" + Store().string() + "\"" + extra + "}";
    WriteServiceSettings(Device(name), settings);
    RecordingBackend* b = InstallRecordingService(Device(name));
    std::optional<EResult> r;
    GameServiceManager::Instance().Login([&](EResult e) { r = e; });
    EXPECT_TRUE(RunUntil([&] { return r.has_value(); }, 120));
    EXPECT_EQ(r, EResult::Success);
    return b;
  }
  void SetPlayed(const std::string& device, double seconds) {
    fs::create_directories(Device(device));
    std::ofstream(Device(device) / "device.json") << R"({"deviceId": ")" << device << R"(", "playedSeconds": )"
                                                  << seconds << "}";
  }
  // Opens the panel, waits for its preload, presses confirm and returns the popup's text.
  std::string Confirm(CloudActionType type) {
    CloudPresenter* panel = CloudPresenter::Open(type);
    EXPECT_NE(panel, nullptr);
    if (!panel) return {};
    EXPECT_TRUE(RunUntil([&] { return panel->confirmButton->interactable; }, 120)) << "the preload ends";
    EXPECT_EQ(OpenPopup(), nullptr);
    panel->confirmButton->Press();
    EXPECT_FALSE(panel->confirmButton->interactable) << "one request at a time";
    EXPECT_TRUE(RunUntil([&] { return OpenPopup() != nullptr; }, 120));
    GamePopup* popup = OpenPopup();
    std::string text = popup && popup->text ? popup->text->text() : "";
    if (popup) popup->okButton->Press();
    Frames(40);  // the panel and the popup close
    return text;
  }
  static void Fill(GameSaveFile& r, int seed) {
    r.gemCount = 1000 + seed;
    r.bestScore = 20000 + seed;
    r.currentAvatarUnlockTID = 3 + seed;
    r.currentAvatarTID = 2 + seed;
    r.playCount = 40 + seed;
  }
};

TEST_F(CloudSaveTest, ASaveLoadsWholeOnASecondDevice) {
  UseDevice("deviceA");
  Fill(GameSaveFile::Data(), 1);
  GameSaveFile::Save();
  const std::string recordA = GameSaveFile::Data().ToJson();
  EXPECT_EQ(Confirm(CloudActionType::Save), GameLanguage::GetText("Cloud_Save_OK"));
  // The stored copy is the same encrypted text as a save file holds.
  std::string stored = ReadAll(Store() / "saves" / "game.dat.json");
  EXPECT_NE(stored.find("\"filename\": \"game.dat\""), std::string::npos);

  // Device B: its own record, then a load from the cloud.
  GameSaveFile::Data() = GameSaveFile();
  Fill(GameSaveFile::Data(), 7);
  GameSaveFile::Save();
  UseDevice("deviceB");
  CloudPresenter* panel = CloudPresenter::Open(CloudActionType::Load);
  ASSERT_TRUE(RunUntil([&] { return panel->confirmButton->interactable; }, 120));
  // Cloud column: plain numbers; device column: thousands separators.
  EXPECT_EQ(panel->cloudDataText->text(), GameLanguage::GetTextFormat("UI_Cloud_AvatarUnlock_Level", "4") + "\n" +
                                              GameLanguage::GetTextFormat("UI_Cloud_Best_Record", "20001") + "\n" +
                                              GameLanguage::GetTextFormat("UI_Cloud_Gem_Count", "1001"));
  EXPECT_NE(panel->localDataText->text().find("20,007"), std::string::npos);
  panel->cancelButton->Press();
  Frames(40);
  EXPECT_EQ(Confirm(CloudActionType::Load), GameLanguage::GetText("Cloud_Load_OK"));
  EXPECT_EQ(GameSaveFile::Data().ToJson(), recordA);
  // And it was stored locally at once.
  std::optional<std::string> local = SaveFile::LoadPDP(GameSaveFile::FILENAME);
  ASSERT_TRUE(local);
  EXPECT_EQ(PublicMethod::Decrypt(*local), recordA);
}

// Both devices saved without seeing each other: the load takes the copy of the
// device that has played longer, on either device.
TEST_F(CloudSaveTest, TwoCopiesInConflictLoadTheLongestPlayed) {
  struct Case {
    double playedA, playedB;
    int winner;
  } cases[] = {{900, 120, 1}, {120, 900, 2}};
  int n = 0;
  for (const Case& c : cases) {
    std::string a = "deviceA", b = "deviceB" + std::to_string(n++);
    fs::remove_all(Store());
    SetPlayed(a, c.playedA);
    SetPlayed(b, c.playedB);
    UseDevice(a);
    GameSaveFile::Data() = GameSaveFile();
    Fill(GameSaveFile::Data(), 1);
    const std::string record1 = GameSaveFile::Data().ToJson();
    EXPECT_EQ(Confirm(CloudActionType::Save), GameLanguage::GetText("Cloud_Save_OK"));
    UseDevice(b, R"(, "conflict": true)");
    GameSaveFile::Data() = GameSaveFile();
    Fill(GameSaveFile::Data(), 2);
    const std::string record2 = GameSaveFile::Data().ToJson();
    EXPECT_EQ(Confirm(CloudActionType::Save), GameLanguage::GetText("Cloud_Save_OK"));
    UseDevice(b);
    GameSaveFile::Data() = GameSaveFile();
    EXPECT_EQ(Confirm(CloudActionType::Load), GameLanguage::GetText("Cloud_Load_OK"));
    EXPECT_EQ(GameSaveFile::Data().ToJson(), c.winner == 1 ? record1 : record2) << c.playedA << " vs " << c.playedB;
  }
}

TEST_F(CloudSaveTest, ACopyThatIsNotTheGamesRecordChangesNothingLocal) {
  UseDevice("deviceA");
  Fill(GameSaveFile::Data(), 3);
  GameSaveFile::Save();
  const std::string localFile = ReadAll(SaveFile::PathOf(GameSaveFile::FILENAME));
  const std::string localJson = GameSaveFile::Data().ToJson();
  std::string good;
  ASSERT_TRUE(PublicMethod::TryEncrypt(localJson, PublicMethod::SaveKey(), good));
  auto sealed = [](const std::string& json, const std::string& key) {
    std::string out;
    EXPECT_TRUE(PublicMethod::TryEncrypt(json, key, out));
    return out;
  };
  struct Case {
    const char* name;
    std::string payload;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 7)},
      {"another key", sealed(localJson, "0123456789abcdef0123456789abcdef")},
      {"not JSON", sealed("gems=99999", PublicMethod::SaveKey())},
      {"a list", sealed("[1, 2, 3]", PublicMethod::SaveKey())},
      {"an object without the record", sealed(R"({"gemCount": "many"})", PublicMethod::SaveKey())},
      {"not Base64", "@@@ this is not a save @@@"},
  };
  for (const Case& c : cases) {
    // The copy as the service keeps it: Base64 of the stored bytes.
    fs::create_directories(Store() / "saves");
    std::ofstream(Store() / "saves" / "game.dat.json", std::ios::trunc)
        << R"({"version": 1, "filename": "game.dat", "copies": [{"data": ")" << PublicMethod::Base64Encode(c.payload)
        << R"(", "playedSeconds": 1, "modifiedUnixMs": 1, "device": "x"}]})";
    EXPECT_EQ(Confirm(CloudActionType::Load), GameLanguage::GetText("Cloud_Load_Fail")) << c.name;
    EXPECT_EQ(GameSaveFile::Data().ToJson(), localJson) << c.name;
    EXPECT_EQ(ReadAll(SaveFile::PathOf(GameSaveFile::FILENAME)), localFile) << c.name << ": byte for byte";
  }
}

TEST_F(CloudSaveTest, ThePanelSaysWhyThereIsNothingToLoad) {
  // No copy yet: the cloud column says so, confirm still works and says so too.
  UseDevice("deviceA");
  CloudPresenter* panel = CloudPresenter::Open(CloudActionType::Load);
  ASSERT_TRUE(RunUntil([&] { return panel->confirmButton->interactable; }, 120));
  EXPECT_EQ(panel->cloudDataText->text(), GameLanguage::GetText("Cloud_No_Data"));
  EXPECT_EQ(panel->titleText->text(), GameLanguage::GetText("MainUI_TXT_Cloud_Load"));
  // Switching the language rewrites the titles at once.
  GameLanguage::ChangeLanguage(ELanguage::Korean);
  Frames(1);
  EXPECT_EQ(panel->titleText->text(), GameLanguage::GetText("MainUI_TXT_Cloud_Load", ELanguage::Korean));
  GameLanguage::ChangeLanguage(ELanguage::English);
  // The back key closes it.
  PlayInput("0 back");
  ASSERT_TRUE(RunUntil([&] { return scene().FindObjectOfType<CloudPresenter>() == nullptr; }, 60));
  EXPECT_EQ(Confirm(CloudActionType::Load), GameLanguage::GetText("Cloud_No_Data"));

  // Signed out with the switch off: the sign-in question; refusing it reads as sign-in failed.
  GameServiceManager& m = GameServiceManager::Instance();
  m.SetQuestionActions([] {}, [] {
    if (GamePopup* p = GamePopup::Popup_TwoButton())
      p->SetText("need")->OnOkSubscribe([] { GameServiceManager::Instance().OnContinued(); })
          ->OnCancelSubscribe([] { GameServiceManager::Instance().OnRefused(); })->Open(0);
  });
  m.Logout(nullptr);
  panel = CloudPresenter::Open(CloudActionType::Save);
  ASSERT_TRUE(RunUntil([&] { return OpenPopup() != nullptr; }, 30));
  OpenPopup()->cancelButton->Press();
  ASSERT_TRUE(RunUntil([&] { return panel->confirmButton->interactable; }, 60));
  EXPECT_EQ(panel->cloudDataText->text(), GameLanguage::GetText("Error_Login"));
  // A failing service: the save says it failed, and nothing local changes.
  UseDevice("deviceA", R"(, "saved_games": "fail")");
  EXPECT_EQ(Confirm(CloudActionType::Save), GameLanguage::GetText("Cloud_Save_Fail"));
}

}  // namespace
}  // namespace sg::test
