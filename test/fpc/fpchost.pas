{ fpchost.pas - a Free Pascal host for the brivanto module (Linux x86-64).

  Usage: fpchost FLSUPP MODULE EXPECTED PLANIMAGE REFERENCE OUTDIR VERSION

  Loads the stand-in libflsupp.so (FLSUPP) and brivanto.so (MODULE) by path,
  as a Pascal host loads its plug-ins, with Free Pascal's own floating-point
  state left as the RTL sets it up (invalid, zero-divide and overflow
  unmasked). It checks ModuleSpec's record, exports the worked example
  (built here field by field) and compares the file with EXPECTED, then
  exports the out-of-range plan read from PLANIMAGE (raw 205-byte records,
  written by brivanto-statehost) and compares the file with REFERENCE.
  VERSION is the version text the module must name ("Tolvane v" VERSION,
  the closing line's "brivanto v" VERSION).
  After every call the x87 control and status words and MXCSR must be as
  before and Pascal arithmetic must go on without an exception.

  Exit status: 0 every check held, 1 a check failed, 2 bad usage or setup,
  3 an exception reached the host (its class and message are printed). }
program fpchost;

{$mode objfpc}{$H+}

uses
  SysUtils, dynlibs, Math;

type
  { The module's description, filled in by ModuleSpec; owned by the host. }
  tModspec = packed record
    Limits: LongInt;               { limits word, -1 from the module }
    Desc: array[0..29] of Char;    { description text, NUL-terminated }
    Filter: array[0..31] of Char;  { file filter, NUL-terminated }
    Fname: array[0..15] of Char;   { default file name, NUL-filled }
  end;

  { One plan item, 205 bytes, packed, as the host fills it. }
  tPlanRec = packed record
    navtype: LongInt;              { kind of item }
    lat: Double;                   { latitude, decimal degrees, north positive }
    lon: Double;                   { longitude, decimal degrees, east positive }
    alt: Double;                   { altitude in feet }
    freq: Double;                  { radio frequency }
    Id: array[0..5] of Char;       { identifier, up to 5 characters and a NUL }
    Name: array[0..30] of Char;    { name, up to 30 characters and a NUL }
    magdev: Double;                { magnetic deviation }
    approach: Double;              { approach value }
    range: Double;                 { range }
    windVel: Double;               { wind velocity }
    windheading: Double;           { wind heading }
    heading: Double;               { heading }
    dist: Double;                  { leg distance }
    Tdist: Double;                 { total distance }
    ete: Double;                   { leg time en route }
    Tete: Double;                  { total time en route }
    fuel: Double;                  { leg fuel }
    Tfuel: Double;                 { total fuel }
    headingXXX: Double;            { spare heading value }
    correctedheading: Double;      { heading corrected for wind }
    correctedvelocity: Double;     { velocity corrected for wind }
    reserved: array[0..2] of LongInt;  { reserved by the host }
  end;
  PPlanRec = ^tPlanRec;

  { The floating-point registers a call must hand back unchanged. }
  tFpRegs = record
    X87Cw: Word;                   { x87 control word }
    X87Sw: Word;                   { x87 status word, exception flags only }
    Mxcsr: LongWord;               { SSE control bits and flags }
  end;

  { The module's and the stand-in's operations. }
  tModuleSpecFn = procedure(ModSpec: Pointer); cdecl;
  tExportPlanFn = function(Filename: PChar): LongInt; cdecl;
  tSetPlanFn = procedure(aRec: Pointer; nRec: LongInt); cdecl;

var
  { Start of the closing line every whole plan file ends with, made from
    the VERSION argument. }
  gClosingLine: RawByteString = '';
  { The description ModuleSpec must store, made from VERSION. }
  gDesc: RawByteString = '';
  gFaults: Integer = 0;            { checks failed so far }
  gPhase: string = 'setting up';   { what the host is doing, for reports }
  gModuleSpec: tModuleSpecFn;      { the module's ModuleSpec }
  gExportPlan: tExportPlanFn;      { the module's ExportPlan }
  gSetPlan: tSetPlanFn;            { the stand-in's FlsuppSetPlan }

{ Counts a failed check and prints what it found. }
procedure Fault(const zWhat: string);
begin
  WriteLn(StdErr, 'fpchost: ', zWhat);
  Inc(gFaults);
end;

{ Returns the x87 status word. }
function GetX87Sw: Word; assembler; nostackframe;
asm
  fnstsw %ax
end;

{ Reads the floating-point registers into Regs. }
procedure ReadFpRegs(out Regs: tFpRegs);
begin
  Regs.X87Cw := Get8087CW;
  Regs.X87Sw := GetX87Sw and $bf;
  Regs.Mxcsr := GetMXCSR;
end;

{ Reports every register the call zCall did not hand back as it found it. }
procedure CompareFpRegs(const Before, After: tFpRegs; const zCall: string);
begin
  if Before.X87Cw <> After.X87Cw then
    Fault(Format('%s changed the x87 control word: $%.4x -> $%.4x',
      [zCall, Before.X87Cw, After.X87Cw]));
  if Before.X87Sw <> After.X87Sw then
    Fault(Format('%s changed the x87 exception flags: $%.2x -> $%.2x',
      [zCall, Before.X87Sw, After.X87Sw]));
  if Before.Mxcsr <> After.Mxcsr then
    Fault(Format('%s changed MXCSR: $%.4x -> $%.4x',
      [zCall, Before.Mxcsr, After.Mxcsr]));
end;

{ Runs ordinary Pascal arithmetic in Double (SSE) and Extended (x87), as the
  host's next statements would; raises if the module left an exception
  pending or unmasked. Returns the sum, so nothing is optimised away. }
function HostArithmetic(dSeed: Double): Double;
var
  eX: Extended;
  dX: Double;
begin
  dX := dSeed * 3.0 + 1.0;
  eX := Extended(dSeed) * 3.0 + 1.0;
  Result := dX + Double(eX);
end;

{ Calls ExportPlan(zPath) with the registers compared around it, then runs
  the host's arithmetic. Returns the module's result. }
function Export(const zPath: string): LongInt;
var
  Before, After: tFpRegs;
begin
  ReadFpRegs(Before);
  gPhase := 'ExportPlan(' + zPath + ')';
  Result := gExportPlan(PChar(zPath));
  ReadFpRegs(After);
  gPhase := 'arithmetic after ExportPlan(' + zPath + ')';
  HostArithmetic(0.1);
  gPhase := 'checking';
  CompareFpRegs(Before, After, 'ExportPlan');
  if Result <> 1 then
    Fault(Format('ExportPlan(%s) returned %d', [zPath, Result]));
end;

{ Returns the bytes of the file zPath ('' when it cannot be read). }
function ReadBytes(const zPath: string): RawByteString;
var
  f: file of Byte;
  n: Int64;
begin
  Result := '';
  if not FileExists(zPath) then Exit;
  AssignFile(f, zPath);
  FileMode := 0;
  Reset(f);
  n := FileSize(f);
  SetLength(Result, n);
  if n > 0 then BlockRead(f, Result[1], n);
  CloseFile(f);
end;

{ Checks that the file zPath is whole (ends with the closing line) and
  holds exactly the bytes of zWant. }
procedure CheckFile(const zPath, zWant: string);
var
  sGot, sWant: RawByteString;
  iStart: SizeInt;
begin
  sGot := ReadBytes(zPath);
  if (Length(sGot) = 0) or (sGot[Length(sGot)] <> #10) then
  begin
    Fault(Format('%s: %d bytes, not ending with a line end',
      [zPath, Length(sGot)]));
    Exit;
  end;
  iStart := Length(sGot) - 1;
  while (iStart > 0) and (sGot[iStart] <> #10) do Dec(iStart);
  if Copy(sGot, iStart + 1, Length(gClosingLine)) <> gClosingLine then
    Fault(zPath + ': the last line is not the closing line');
  sWant := ReadBytes(zWant);
  if Length(sWant) = 0 then
    Fault(zWant + ': the expected file is missing or empty')
  else if sGot <> sWant then
    Fault(Format('%s (%d bytes) differs from %s (%d bytes):'#10'%s',
      [zPath, Length(sGot), zWant, Length(sWant), sGot]));
end;

{ Returns a record with the six fields the module uses; the rest zero. }
function MakeRec(iNav: LongInt; const zId, zName: string;
  dLat, dLon, dAlt: Double): tPlanRec;
begin
  FillChar(Result, SizeOf(Result), 0);
  Result.navtype := iNav;
  StrPLCopy(Result.Id, zId, High(Result.Id));
  StrPLCopy(Result.Name, zName, High(Result.Name));
  Result.lat := dLat;
  Result.lon := dLon;
  Result.alt := dAlt;
end;

{ Checks the records' sizes and the offsets the host shares with the
  module. }
procedure CheckLayout;
var
  Rec: tPlanRec;
  ModSpec: tModspec;
  pBase: PtrUInt;
begin
  { Constant conditions, so the compiler finds the faults unreachable. }
  {$push}{$warn 6018 off}
  if SizeOf(tModspec) <> 82 then
    Fault(Format('tModspec is %d bytes, not 82', [SizeOf(tModspec)]));
  if SizeOf(tPlanRec) <> 205 then
    Fault(Format('tPlanRec is %d bytes, not 205', [SizeOf(tPlanRec)]));
  {$pop}
  pBase := PtrUInt(@ModSpec);
  if (PtrUInt(@ModSpec.Desc) - pBase <> 4)
    or (PtrUInt(@ModSpec.Filter) - pBase <> 34)
    or (PtrUInt(@ModSpec.Fname) - pBase <> 66) then
    Fault('tModspec fields are not at 4, 34 and 66');
  pBase := PtrUInt(@Rec);
  if (PtrUInt(@Rec.lat) - pBase <> 4) or (PtrUInt(@Rec.alt) - pBase <> 20)
    or (PtrUInt(@Rec.Id) - pBase <> 36) or (PtrUInt(@Rec.Name) - pBase <> 42)
    or (PtrUInt(@Rec.magdev) - pBase <> 73)
    or (PtrUInt(@Rec.correctedvelocity) - pBase <> 185)
    or (PtrUInt(@Rec.reserved) - pBase <> 193) then
    Fault('tPlanRec fields are not at their offsets');
end;

{ Calls ModuleSpec on a record with room behind it, every byte marked, and
  checks the values and the bytes it must leave alone. }
procedure CheckModuleSpec;
const
  zFilter = 'fs2000 plan File *.pln|*.pln';
  zFname = 'brivanto.pln';
var
  aBuf: array[0..SizeOf(tModspec) + 15] of Byte;
  pSpec: ^tModspec;
  Before, After: tFpRegs;
  i: Integer;
begin
  FillChar(aBuf, SizeOf(aBuf), $a5);
  pSpec := @aBuf[0];
  ReadFpRegs(Before);
  gPhase := 'ModuleSpec';
  gModuleSpec(pSpec);
  ReadFpRegs(After);
  gPhase := 'arithmetic after ModuleSpec';
  HostArithmetic(0.1);
  gPhase := 'checking';
  CompareFpRegs(Before, After, 'ModuleSpec');
  if pSpec^.Limits <> -1 then
    Fault(Format('ModuleSpec: Limits %d', [pSpec^.Limits]));
  if not CompareMem(@pSpec^.Desc[0], PChar(gDesc), Length(gDesc) + 1) then
    Fault('ModuleSpec: Desc is not "' + gDesc + '"');
  if not CompareMem(@pSpec^.Filter[0], PChar(zFilter), Length(zFilter) + 1) then
    Fault('ModuleSpec: Filter is not "' + zFilter + '"');
  if not CompareMem(@pSpec^.Fname[0], PChar(zFname), Length(zFname)) then
    Fault('ModuleSpec: Fname is not "' + zFname + '"');
  for i := Length(zFname) to High(pSpec^.Fname) do
    if pSpec^.Fname[i] <> #0 then
      Fault(Format('ModuleSpec: Fname[%d] is not NUL', [i]));
  for i := Length(gDesc) + 1 to High(pSpec^.Desc) do
    if Byte(pSpec^.Desc[i]) <> $a5 then
      Fault(Format('ModuleSpec: wrote Desc[%d]', [i]));
  for i := Length(zFilter) + 1 to High(pSpec^.Filter) do
    if Byte(pSpec^.Filter[i]) <> $a5 then
      Fault(Format('ModuleSpec: wrote Filter[%d]', [i]));
  for i := SizeOf(tModspec) to High(aBuf) do
    if aBuf[i] <> $a5 then
      Fault(Format('ModuleSpec: wrote byte %d, past the record', [i]));
end;

{ Exports the worked example, built here, and compares it with zExpected. }
procedure ExportSample(const zOutDir, zExpected: string);
var
  aPlan: array[0..3] of tPlanRec;
  zOut: string;
begin
  aPlan[0] := MakeRec(4, 'KSEA', 'SEATTLE-TACOMA INTL', 47.45, -122.3, 429.0);
  aPlan[1] := MakeRec(3, 'SEA', '', 47.435, -122.31, 12000.0);
  aPlan[2] := MakeRec(2, 'XX1', '', 46.5, -122.5, 11500.0);
  aPlan[3] := MakeRec(4, 'KPDX', 'PORTLAND INTL', 45.5875, -122.6, 30.5);
  gSetPlan(@aPlan[0], Length(aPlan));
  zOut := IncludeTrailingPathDelimiter(zOutDir) + 'fpc_sample.pln';
  DeleteFile(zOut);
  Export(zOut);
  CheckFile(zOut, zExpected);
end;

{ Exports the out-of-range plan in zImage and compares it with zReference. }
procedure ExportImage(const zOutDir, zImage, zReference: string);
var
  sImage: RawByteString;
  zOut: string;
begin
  sImage := ReadBytes(zImage);
  if (Length(sImage) = 0) or (Length(sImage) mod SizeOf(tPlanRec) <> 0) then
  begin
    Fault(Format('%s: %d bytes, not whole plan records',
      [zImage, Length(sImage)]));
    Exit;
  end;
  gSetPlan(@sImage[1], Length(sImage) div SizeOf(tPlanRec));
  zOut := IncludeTrailingPathDelimiter(zOutDir) + 'fpc_extreme.pln';
  DeleteFile(zOut);
  Export(zOut);
  CheckFile(zOut, zReference);
end;

{ Loads the library zPath or stops the program. }
function Load(const zPath: string): TLibHandle;
begin
  Result := LoadLibrary(zPath);
  if Result = NilHandle then
  begin
    WriteLn(StdErr, 'fpchost: cannot load ', zPath, ': ', GetLoadErrorStr);
    Halt(2);
  end;
end;

{ Returns the address of zName in hLib or stops the program. }
function Find(hLib: TLibHandle; const zName: string): Pointer;
begin
  Result := GetProcedureAddress(hLib, zName);
  if Result = nil then
  begin
    WriteLn(StdErr, 'fpchost: ', zName, ' not found');
    Halt(2);
  end;
end;

var
  hFlsupp, hModule: TLibHandle;
  Masks: TFPUExceptionMask;
begin
  if ParamCount <> 7 then
  begin
    WriteLn(StdErr, 'usage: fpchost FLSUPP MODULE EXPECTED PLANIMAGE ',
      'REFERENCE OUTDIR VERSION');
    Halt(2);
  end;
  gClosingLine := ';created using ** brivanto v' + ParamStr(7) + ' ** ';
  gDesc := 'Tolvane v' + ParamStr(7);
  { The test means nothing unless the RTL's masks are the usual ones. }
  Masks := GetExceptionMask;
  if (exInvalidOp in Masks) or (exZeroDivide in Masks)
    or (exOverflow in Masks) then
  begin
    WriteLn(StdErr, 'fpchost: the RTL left invalid, zero-divide or overflow ',
      'masked (x87 $', IntToHex(Get8087CW, 4), ', MXCSR $',
      IntToHex(GetMXCSR, 4), ')');
    Halt(2);
  end;
  try
    CheckLayout;
    hFlsupp := Load(ParamStr(1));
    hModule := Load(ParamStr(2));
    gSetPlan := tSetPlanFn(Find(hFlsupp, 'FlsuppSetPlan'));
    gModuleSpec := tModuleSpecFn(Find(hModule, 'ModuleSpec'));
    gExportPlan := tExportPlanFn(Find(hModule, 'ExportPlan'));
    CheckModuleSpec;
    ExportSample(ParamStr(6), ParamStr(3));
    ExportImage(ParamStr(6), ParamStr(4), ParamStr(5));
    gPhase := 'unloading';
    UnloadLibrary(hModule);
    UnloadLibrary(hFlsupp);
  except
    on E: Exception do
    begin
      WriteLn(StdErr, 'fpchost: ', E.ClassName, ' (', E.Message, ') during ',
        gPhase);
      Halt(3);
    end;
  end;
  if gFaults > 0 then
  begin
    WriteLn(StdErr, 'fpchost: ', gFaults, ' fault(s)');
    Halt(1);
  end;
  WriteLn('fpchost: x87 $', IntToHex(Get8087CW, 4), ', MXCSR $',
    IntToHex(GetMXCSR, 4), ': all checks held');
end.
