/*
** probe_unwind_tables.cpp - linked into a copy of brivanto.dll and built with
** unwind tables, gives the copy an .eh_frame section: the PE check must refuse
** the copy for that alone.
*/

/* Returns the sum of 1 to n: a function whose frame the tables describe. */
extern "C" int ProbeSum(int n) {
  int iSum = 0;
  for (int i = 1; i <= n; i++) iSum += i;
  return iSum;
}
