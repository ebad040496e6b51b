#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTcpSocket;

// The small interfaces through which the session drives the user interface. The widgets
// implement them; app/ wires them; tests use recording fakes.

class RoomsList {
  public:
    virtual ~RoomsList() = default;
    // All parts of RoomList, the code included: every part other than "001" becomes a row.
    virtual void ReplaceRoomList(const QStringList& parts) = 0;
    virtual void AddRoom(const QString& name) = 0;
    virtual void RemoveRoom(const QString& name) = 0;
    virtual void ClearRooms() = 0;
};

class MembersList {
  public:
    virtual ~MembersList() = default;
    virtual void AddMember(const QString& name) = 0;
    virtual void RemoveMember(const QString& name) = 0;
    virtual void ClearMembers() = 0;
    virtual void SetMembersCaption(const QString& text) = 0;
};

class BuddyTree {
  public:
    virtual ~BuddyTree() = default;
    virtual void ShowBuddyOnline(const QString& name) = 0;
    virtual void ShowBuddyOffline(const QString& name) = 0;
};

enum class MemberChange { Joined, Left };

class RoomChatWindow {
  public:
    virtual ~RoomChatWindow() = default;
    virtual void AppendHistory(const QString& line) = 0;
    // A line said in the room: the sender, "==>" and the text.
    virtual void AppendRoomLine(const QString& sender, const QString& text) = 0;
    // A member came into the user's room or left it: "bob joined", "bob left".
    virtual void AppendMemberLine(const QString& name, MemberChange change) = 0;
    // Shows the window with the keyboard focus in its input.
    virtual void ShowChatWindow() = 0;
    // Shows the window but leaves the keyboard focus where it is.
    virtual void ShowChatWindowWithoutFocus() = 0;
    virtual void HideChatWindow() = 0;
    virtual bool IsChatWindowShown() const = 0;
};

class CamGrid {
  public:
    virtual ~CamGrid() = default;
    virtual void OpenCamView(const QString& address, const QString& name) = 0;
    virtual void CloseCamView(const QString& name) = 0;
    virtual void CloseAllCamViews() = 0;
    virtual void SetCamViewerUserName(const QString& name) = 0;
};

// The encoder's run states, as the broadcast reports them.
enum class EncoderRunState { Starting = 1, Running = 2, Paused = 3, Stopping = 4, Stopped = 5 };

class Encoder {
  public:
    virtual ~Encoder() = default;
    virtual void StartBroadcast() = 0;
    virtual void StopBroadcast() = 0;
    virtual EncoderRunState GetEncoderRunState() const = 0;
};

class StatusPanes {
  public:
    virtual ~StatusPanes() = default;
    virtual void SetNetworkStatus(const QString& text, int width) = 0;
    virtual void SetEncoderStatus(const QString& text, int width) = 0;
};

// The main frame's switch between the web column and the cam column.
class ColumnSwitch {
  public:
    virtual ~ColumnSwitch() = default;
    virtual void ToggleWebAndCam() = 0;
    virtual bool webColumnShown() const = 0;
};

class PeerChatWindows {
  public:
    virtual ~PeerChatWindows() = default;
    // Takes over a socket already connected to the peer and shows its window.
    virtual void OpenPeerChat(QTcpSocket* connectedSocket, const QString& address,
                              const QString& name) = 0;
};

// What the user did with the log-on dialog.
struct LogOnAnswer {
    enum class Choice { Ok, Cancel, Close };
    Choice choice = Choice::Cancel;
    // With Ok: the line as typed (user name, ":" and password), also when the log-on file
    // could not be written.
    QByteArray credentialsLine;
};

// Asks the user for the log-on line and writes the log-on file (the log-on dialog).
class LogOnPrompt {
  public:
    virtual ~LogOnPrompt() = default;
    virtual LogOnAnswer AskForLogOn() = 0;
};
