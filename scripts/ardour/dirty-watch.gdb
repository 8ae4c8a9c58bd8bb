# Used by run.sh: print a line and a backtrace wherever Ardour marks the session modified.
# ARDOUR::Session::set_dirty() in Debian's 7.3 build keeps _state_of_the_state at +0x1e30;
# it returns early when Dirty (0x1) or Loading|Deletion (0x14) is set, so only a stop with
# none of them set really marks the session. gdb also stops at the PLT entry, hence "at".
set pagination off
set breakpoint pending on
handle SIGPIPE nostop noprint
break ARDOUR::Session::set_dirty if ((*(int*)($rdi+0x1e30)) & 0x15) == 0
commands
silent
printf "MARKED-MODIFIED at %p\n", $pc
bt 16
continue
end
run
