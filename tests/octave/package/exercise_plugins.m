function exercise_plugins (label, folder)
  % Calls each of the five plug-ins once on a small case and checks its
  % result and its help text. FOLDER is where they must come from: the
  % MEX file is what runs, the .m beside it only gives the help.
  names = rf_plugins ();
  for k = 1:numel (names)
    name = names{k};
    rf_check (sprintf ('%s: %s runs from %s', label, name, folder), ...
              strcmp (which (name), fullfile (folder, [name '.mex'])));
    text = get_help_text (name);
    rf_check (sprintf ('%s: help %s gives its usage line', label, name), ...
              ! isempty (strfind (text, [name '('])) && ! isempty (strfind (text, 'See also')));
  end

  [edges, nodes, parents] = four_singletons ();
  fuseQuotaRegions (edges, nodes, parents, 2, 0);
  rf_same ([label ': fuseQuotaRegions makes two unions'], parents, [1; 1; 3; 3]);
  rf_same ([label ': fuseQuotaRegions turns the rows of unions into self-loops'], ...
           edges(:, 1:2), [1 1; 3 3; 2 3]);

  [edges, nodes, parents] = four_singletons ();
  edges(:, 3) = [0.2; 0.8; 0.4];
  fuseAlikeRegions (edges, nodes, parents, 0.5, 0, false);
  rf_same ([label ': fuseAlikeRegions unites within both thresholds'], parents, [1; 1; 1; 4]);
  rf_same ([label ': fuseAlikeRegions raises maxWeight to the weight absorbed'], nodes(1, 1), 0.4);

  [edges, nodes, parents] = four_singletons ();
  nodes(:, 2) = [5; 1; 5; 5];
  fuseMinorRegions (edges, nodes, parents, 2, 0, 0, 0, 0);
  rf_same ([label ': fuseMinorRegions absorbs the small region only'], parents, [1; 1; 3; 4]);
  rf_same ([label ': fuseMinorRegions sums the sizes'], nodes(:, 2), [6; 0; 5; 5]);

  nodes = zeros (2, 15);
  nodes(1, 14:15) = [1 3];
  nodes(2, 14:15) = [3 1];
  edges = zeros (2, 3);
  edges(:, 1:2) = [1 2; 2 2];
  scoreLinks (edges, nodes, [14 15]);
  rf_same ([label ': scoreLinks weighs by the chi-squared distance'], edges(:, 3), [0.25; 0]);

  target = zeros (2, 3);
  scatterAdd (target, [2 2 2 5], [1 2 3 10]);
  rf_same ([label ': scatterAdd accumulates repeated positions'], target, [0 0 10; 6 0 0]);
end

function [edges, nodes, parents] = four_singletons ()
  % Four regions of one element in one time step, joined as a chain 1-2,
  % 3-4, 2-3 (rows in that order).
  nodes = zeros (4, 13);
  nodes(:, 2) = 1;
  nodes(:, 8:13) = 1;
  parents = (1:4)';
  edges = zeros (3, 3);
  edges(:, 1:2) = [1 2; 3 4; 2 3];
end
