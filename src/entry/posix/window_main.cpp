// korvu-window: the window program that korvu starts on Linux to show Form1
// and its error boxes (WindowProtocol.h). It is started with the socket on
// descriptor kChannelFd, says whether it has a display, then shows what korvu
// asks for until korvu closes its end. It decides nothing: the clicks go to
// korvu, and the form closes when korvu says it is closed.
#include <FL/Fl.H>

#include <array>
#include <string>

#include "base/DisplayFields.h"
#include "entry/posix/WindowProtocol.h"
#include "ui/fltk/FltkWindow.h"

namespace korvu {
namespace {

using window_protocol::Channel;
using window_protocol::Kind;
using window_protocol::Reader;
using window_protocol::Writer;

bool ServeBox(Channel& channel, WindowSystem& windows, Reader& reader) {
  const std::string caption = reader.Text();
  const std::string message = reader.Text();
  if (!reader.Done()) return false;
  Writer shown;
  shown.Byte(windows.ShowErrorBox(caption, message) ? 1 : 0);
  return channel.Send(Kind::kBoxDone, shown);
}

// The form as korvu holds it: its texts as sent, its handlers korvu's.
class RemoteForm : public FormController {
 public:
  RemoteForm(Channel& channel, WindowSystem& windows) : channel_(channel), windows_(windows) {}

  bool Read(Reader& reader) {
    execute_enabled_ = reader.Byte() != 0;
    for (std::string& text : texts_) text = reader.Text();
    return reader.Done();
  }

  const std::string& Text(Field field) const override {
    return texts_[static_cast<std::size_t>(field)];
  }
  bool ExecuteEnabled() const override { return execute_enabled_; }
  void ExecuteClick() override { Click(window_protocol::kExecute); }
  void CancelClick() override { Click(window_protocol::kCancel); }
  bool Closed() const override { return closed_; }

  // While the form waits for the user, korvu says nothing; anything on the
  // socket then is its end closing (korvu killed), and the window goes.
  void Watch() { Fl::add_fd(channel_.fd(), FL_READ, &RemoteForm::OnPeer, this); }
  void Unwatch() { Fl::remove_fd(channel_.fd()); }

 private:
  static void OnPeer(int, void* self) {
    auto* form = static_cast<RemoteForm*>(self);
    form->Unwatch();
    form->closed_ = true;
  }

  // Reports the click and shows the error boxes korvu asks for while it
  // handles it, until korvu says whether the form is closed.
  void Click(std::uint8_t which) {
    Unwatch();
    Writer click;
    click.Byte(which);
    if (!channel_.Send(Kind::kClick, click)) {
      closed_ = true;
      return;
    }
    Kind kind;
    std::string payload;
    while (channel_.Receive(&kind, &payload)) {
      Reader reader(payload);
      if (kind == Kind::kBox && ServeBox(channel_, windows_, reader)) continue;
      if (kind == Kind::kClickDone) {
        const bool closed = reader.Byte() != 0;
        if (!reader.Done()) break;
        closed_ = closed;
        if (!closed_) Watch();
        return;
      }
      break;
    }
    closed_ = true;
  }

  Channel& channel_;
  WindowSystem& windows_;
  std::array<std::string, kFieldCount> texts_;
  bool execute_enabled_ = false;
  bool closed_ = false;
};

int Serve(Channel& channel, WindowSystem& windows) {
  const bool display = windows.Available();
  Writer hello;
  hello.Byte(display ? 1 : 0);
  if (!channel.Send(Kind::kHello, hello) || !display) return 0;
  Kind kind;
  std::string payload;
  while (channel.Receive(&kind, &payload)) {
    Reader reader(payload);
    if (kind == Kind::kBox) {
      if (!ServeBox(channel, windows, reader)) return 1;
    } else if (kind == Kind::kForm) {
      RemoteForm form(channel, windows);
      if (!form.Read(reader)) return 1;
      auto view = windows.OpenFormView();
      if (view != nullptr) {
        form.Watch();
        view->Run(form);
        form.Unwatch();
      }
      channel.Send(Kind::kFormDone);
    } else {
      return 1;
    }
  }
  // korvu closed its end: its pass is over.
  return 0;
}

}  // namespace
}  // namespace korvu

int main() {
  korvu::window_protocol::Channel channel(korvu::window_protocol::kChannelFd);
  return korvu::Serve(channel, korvu::FltkWindowSystem());
}
