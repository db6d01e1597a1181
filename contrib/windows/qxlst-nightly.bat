@echo off
rem qxlst's nightly run, for the Task Scheduler. This file stands in the
rem board's folder, beside its configuration: the listings are written
rem there, and each night's date, time and output are added to qxlst.log.
setlocal

rem A task without "Start in" starts in C:\Windows\System32: work in the
rem folder of this file, on whatever drive it is.
cd /d "%~dp0"

rem The program: the example board finds it one folder up. For your own
rem board write its full path, e.g. set "QXLST=C:\QXLST\qxlst.exe".
set "QXLST=..\qxlst.exe"
set "CONFIG=QXLST.CFG"
set "LOG=qxlst.log"

rem The folder in quotes: unquoted, a folder such as "C:\R&D BBS" would end
rem the echo at its "&" and run the rest of its name as a command.
>> "%LOG%" echo ==== %DATE% %TIME%: qxlst starts in "%CD%"
"%QXLST%" "%CONFIG%" >> "%LOG%" 2>&1
set STATUS=%ERRORLEVEL%

rem Not "if errorlevel 1": that is false for a crash's negative status,
rem such as -1073741819 (0xC0000005).
if %STATUS% neq 0 (
  >> "%LOG%" echo ==== %DATE% %TIME%: qxlst FAILED, exit status %STATUS%
) else (
  >> "%LOG%" echo ==== %DATE% %TIME%: qxlst ended normally, exit status 0
)

rem qxlst's status is the task's "Last Run Result".
exit /b %STATUS%
