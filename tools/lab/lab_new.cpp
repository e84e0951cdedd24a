// korvel2_lab new NAME: a starting bot, commented line by line, that plays and beats the idle
// program "@". It is written to NAME.kdl and never over a file that exists.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "tools/lab/lab_new.hpp"
#include "tools/lab/lab_options.hpp"

namespace k2::lab {
namespace {

// The bot, with PLAYER where its name goes (at most 10 characters, as the header takes).
constexpr const char* kStartingBot = R"(;player = PLAYER
;composer = me
; A starting bot. The game runs this program once every tick, from its first
; line to the "@", and steers your body by what it leaves in di, re and bk.
; You see the field as the left player does whichever side you play: your
; goal at x = -1200, the one you attack at x = +1200, y growing downwards.
; In kordal 0 is true: (a<b) gives 0 when a is less than b.
;
; What it reads (system variables, loaded afresh every tick):
;   mx, my   your position         bx, by   the ball's position
; What it keeps (user variables, kept from tick to tick): x1 to x7.
; What it steers with:
;   di   the direction to push: 0 none, 1 +x, 2 +x-y, 3 -y, 4 -x-y, 5 -x,
;        6 -x+y, 7 +y, 8 +x+y; (dx@dy) is the code nearest to (dx, dy)
;   re   0 repels the ball, 1 pulls it (your body pulls unless you repel)
;   bk   0 brakes, 1 rolls on
bk=1 re=1                     ; roll on and pull, unless told below
x3=((bx-mx),(by-my))          ; how far the ball is: (a,b) is the length of (a, b)
x1=(bx-130) x2=by             ; my spot: 130 behind the ball, on its line
(mx>(bx-80))[                 ; ahead of the ball or level with it (0: true):
  {x1=(bx-290) x2=(by+290) (my<by)[{x2=(by-290)}]}   ; a spot round it, on my side
]
x6=(x1-mx) x7=(x2-my)         ; the way to the spot
di=(x6@x7)                    ; push that way
re=((mx<(bx-40))&(x3<500))    ; behind the ball and near it: repel it at the goal
bk=((x6,x7)<60)               ; within 60 of the spot: brake, to stop on it
?@x1,x2,9                     ; mark the spot in colour 9: a debugging dot
@
)";

}  // namespace

// Copies the template and puts the name in place of the first PLAYER, the one on its opening
// ;player line. A name of more than 10 characters loses its tail: my_long_bot_name becomes
// my_long_bo. The template must keep a PLAYER, since replace throws std::out_of_range when find
// gives npos.
std::string starting_bot(const std::string& player) {
    std::string text = kStartingBot;
    text.replace(text.find("PLAYER"), 6, player.substr(0, 10));
    return text;
}

// Turns one NAME into a path and a player name, then creates the file. Both bots/chaser and
// bots/chaser.kdl give the path bots/chaser.kdl and the player chaser. The folder must exist
// already, as open creates the file alone; a failure throws LabError with code 2.
int new_command(std::vector<std::string> args) {
    Arguments a(std::move(args));
    const std::vector<std::string> names = a.rest("new");
    if (names.size() != 1 || names[0].empty()) throw LabError{2, "new: give the new bot's NAME"};
    std::string path = names[0];
    // The length test comes first because size() - 4 would wrap round on a shorter name and substr
    // would throw.
    if (path.size() < 4 || path.substr(path.size() - 4) != ".kdl") path += ".kdl";
    std::string player = path.substr(0, path.size() - 4);
    if (const size_t slash = player.rfind('/'); slash != std::string::npos) player = player.substr(slash + 1);
    const std::string text = starting_bot(player);
    // O_EXCL: an existing file is never written over.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) throw LabError{2, "new: " + path + ": " + std::strerror(errno)};
    const ssize_t written = ::write(fd, text.data(), text.size());
    // Closed before the result is looked at, so the descriptor is released on both paths; close
    // can also report a write that failed late.
    const bool closed = ::close(fd) == 0;
    // A short write counts as a failure as well. The partial file is removed, or O_EXCL would
    // refuse the same NAME on the next try.
    if (written != static_cast<ssize_t>(text.size()) || !closed) {
        ::unlink(path.c_str());
        throw LabError{2, "new: " + path + ": cannot be written"};
    }
    std::printf("%s: a starting bot; play it with: korvel2_lab play %s @:easy_1 --save first.k2m\n", path.c_str(), path.c_str());
    return 0;
}

}  // namespace k2::lab
